/*
 * Declares a page that passes one case's loading, error and record states to its scaffold base. It
 * owns the view model but only tracks the record widget through a guarded pointer.
 */
#pragma once

#include "components/community/moderation_record_scaffold.h"

#include <QPointer>

#include <memory>

class AppRouter;
class AuthorDispositionViewModel;
class ContentDispositionBody;
class PageNavigation;
class ProviderContainer;
template<class T> class AsyncValue;
struct ModerationCase;

// "内容处置结果" at "/mine/content-dispositions/:case_id": one of the signed-in user's moderation cases, read
// afresh for every session identity, with its refresh and dispute actions.
class ContentDispositionPage final : public ModerationRecordScaffold {
    Q_OBJECT

public:
    // A null navigation is allowed; the dispute action then does nothing.
    explicit ContentDispositionPage(std::unique_ptr<AuthorDispositionViewModel> viewModel,
        PageNavigation *navigation = nullptr, QWidget *parent = nullptr);
    ~ContentDispositionPage() override;

    [[nodiscard]] AuthorDispositionViewModel *viewModel() const { return m_viewModel.get(); }
    // Null until the first case arrives and again after the widget is destroyed.
    [[nodiscard]] ContentDispositionBody *body() const;
    [[nodiscard]] QWidget *errorView() const;
    [[nodiscard]] QWidget *currentView() const;

    // The container must outlive the router, because the registered factory keeps its address.
    static void registerPages(AppRouter &router, ProviderContainer &container);

private:
    void render(const AsyncValue<ModerationCase> &value);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<AuthorDispositionViewModel> m_viewModel;
    QPointer<ContentDispositionBody> m_body;
};
