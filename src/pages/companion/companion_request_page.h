#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class CompanionAsyncView;
class CompanionRequestState;
class CompanionScaffold;
class ProviderContainer;
class QPushButton;
class QToolButton;
struct CompanionBooking;

// "/companion/requests/:request_id": one open request with the expected income and its claim; a claim that went
// through makes way for the claim's progress, a refused one says why in the "无法接单" dialog.
class CompanionRequestPage final : public QWidget {
    Q_OBJECT

public:
    CompanionRequestPage(std::unique_ptr<CompanionRequestState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionRequestPage() override;

    // The request page and the claim progress page.
    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionRequestState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] QPushButton *claimButton() const { return m_claim; }

private:
    void render();
    void claim();
    [[nodiscard]] QWidget *details(const CompanionBooking &request) const;

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionRequestState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QPushButton *m_claim = nullptr;
    QToolButton *m_refresh = nullptr;
    std::unique_ptr<CompanionBooking> m_shown;
};
