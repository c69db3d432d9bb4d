#pragma once

#include "components/companion/companion_booking_slots.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>

class PageNavigation;
class CompanionBookingCardDelegate;
class CompanionBookingsListState;
class CompanionScaffold;
class NuvoPagedListBase;
class NuvoSecondaryTabView;

// "/companion/bookings": "我的预约" (the buyer's bookings), "我的服务订单" (the staff member's orders) or "可接预约"
// (the open bookings staff may claim). The first two show the status-group tabs, each a paged list of booking
// cards whose buttons open the booking (or the open request) and its messages; the claimable list is one list
// whose rows carry the booking's actions, the row's only controls.
class CompanionBookingsPage final : public QWidget {
    Q_OBJECT

public:
    CompanionBookingsPage(std::unique_ptr<CompanionBookingsListState> state, CompanionBookingSlots slots,
        QPointer<PageNavigation> navigation, QWidget *parent = nullptr);
    ~CompanionBookingsPage() override;

    [[nodiscard]] CompanionBookingsListState *state() const { return m_state.get(); }
    [[nodiscard]] CompanionScaffold *scaffold() const { return m_scaffold; }
    // The status-group tabs; none for the claimable list.
    [[nodiscard]] NuvoSecondaryTabView *tabs() const { return m_tabs; }
    // The list of a group's tab once built.
    [[nodiscard]] NuvoPagedListBase *list(const QString &group) const;
    [[nodiscard]] CompanionBookingCardDelegate *cards(const QString &group) const;

private:
    QWidget *makeTab(const QString &group);
    void open(const QString &location);
    void render();

    QPointer<PageNavigation> m_navigation;
    std::unique_ptr<CompanionBookingsListState> m_state;
    CompanionBookingSlots m_slots;
    CompanionScaffold *m_scaffold = nullptr;
    NuvoSecondaryTabView *m_tabs = nullptr;
    QHash<QString, QPointer<NuvoPagedListBase>> m_lists;
    QHash<QString, QPointer<CompanionBookingCardDelegate>> m_cards;
};
