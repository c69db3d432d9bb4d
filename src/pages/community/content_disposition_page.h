#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class AppRouter;
class AsyncBody;
class AuthorDispositionViewModel;
class ContentDispositionBody;
class ProviderContainer;
class QLabel;
class QPushButton;
template<class T> class AsyncValue;
struct ModerationCase;

// "内容处置结果" at "/mine/content-dispositions/:case_id": one of the signed-in user's moderation cases, read
// afresh for every session identity, with its refresh and dispute actions.
class ContentDispositionPage final : public QWidget {
    Q_OBJECT

public:
    // The container must outlive the page.
    ContentDispositionPage(ProviderContainer &container, qint64 caseId, QPointer<AppRouter> router = {},
        QWidget *parent = nullptr);
    ~ContentDispositionPage() override;

    [[nodiscard]] AuthorDispositionViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] ContentDispositionBody *body() const;
    [[nodiscard]] QWidget *errorView() const;
    [[nodiscard]] QWidget *currentView() const;

    static void registerPages(AppRouter &router, ProviderContainer &container);

private:
    void render(const AsyncValue<ModerationCase> &value);
    QPointer<AppRouter> m_router;
    std::unique_ptr<AuthorDispositionViewModel> m_viewModel;
    AsyncBody *m_view = nullptr;
    QPointer<ContentDispositionBody> m_body;
};
