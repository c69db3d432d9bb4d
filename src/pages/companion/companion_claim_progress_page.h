#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class CompanionAsyncView;
class CompanionClaimProgressState;
class CompanionScaffold;
class ProviderContainer;
class QToolButton;
struct CompanionBooking;

// "/companion/bookings/:booking_id/claim-progress": where a claimed booking stands (held, accepted and awaiting
// payment, in effect), with the way back to the workbench, the order once it no longer waits, and the
// withdrawal of a claim still only held.
class CompanionClaimProgressPage final : public QWidget {
    Q_OBJECT

public:
    CompanionClaimProgressPage(
        std::unique_ptr<CompanionClaimProgressState> state, QPointer<AppRouter> router, QWidget *parent = nullptr);
    ~CompanionClaimProgressPage() override;

    [[nodiscard]] CompanionClaimProgressState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }

private:
    void render();
    void withdraw();
    [[nodiscard]] QWidget *progress(const CompanionBooking &booking, bool commandRunning);

    QPointer<AppRouter> m_router;
    std::unique_ptr<CompanionClaimProgressState> m_state;
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QToolButton *m_refresh = nullptr;
    std::unique_ptr<CompanionBooking> m_shown;
    bool m_shownRunning = false;
};
