#pragma once

#include "components/companion/companion_booking_slots.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AppRouter;
class PageNavigation;
class CompanionAsyncView;
class CompanionBookingDetailState;
class CompanionScaffold;
class ProviderContainer;
class QVBoxLayout;
struct CompanionBookingDetailView;

// "/companion/bookings/:booking_id": one booking for its buyer, its staff member or the buyer's on-site contact:
// state, summary, fees, staff profile, meeting, progress, the actions the service allows (placed through the
// route's slots), rules, after-sales, payments, refunds, changes, review and timeline.
class CompanionBookingDetailPage final : public QWidget {
    Q_OBJECT

public:
    CompanionBookingDetailPage(std::unique_ptr<CompanionBookingDetailState> state, CompanionBookingSlots slots,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionBookingDetailPage() override;

    static void registerPages(AppRouter &router, ProviderContainer &container);

    [[nodiscard]] CompanionBookingDetailState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] CompanionAsyncView *body() const { return m_body; }

Q_SIGNALS:
    // A location the page pushes on top of itself (records, messages, changes, replacements, help).
    void opened(const QString &location);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void renderBottom(const CompanionBookingDetailView &view);
    // The body's sections for the shown record, built into the held scroll area (made on first use): a reload
    // replaces the sections around the kept views in place, so the scroll position, the focus and what is being
    // typed stay where they were.
    void showSections(const CompanionBookingDetailView &view);
    void fillSections(const CompanionBookingDetailView &view);
    [[nodiscard]] QWidget *changesList(const CompanionBookingDetailView &view);
    [[nodiscard]] bool compactCosts() const;
    void open(const QString &location);
    void showErrorDialog(const QString &text);

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionBookingDetailState> m_state;
    CompanionBookingSlots m_slots;
    // The views that hold what the user is doing (a dialog of an action, a typed reason, a body kept for its
    // retry): made once for the page's booking and carried, with each new read, into every rebuilt body and bar;
    // parked on the page while the body shows its loading or error view.
    QPointer<QWidget> m_cancellation;
    QPointer<QWidget> m_pageActions;
    QPointer<QWidget> m_barActions;
    // Takes the kept views out of the body about to be replaced.
    void parkKeptViews();
    CompanionScaffold *m_scaffold = nullptr;
    CompanionAsyncView *m_body = nullptr;
    QPointer<QWidget> m_sectionsScroll;
    QWidget *m_sectionsContent = nullptr;
    QVBoxLayout *m_sectionsColumn = nullptr;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_bottomColumn = nullptr;
    std::unique_ptr<CompanionBookingDetailView> m_shown;
    bool m_shownCompact = false;
};
