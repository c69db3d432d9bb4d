#pragma once

#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/companion/companion_status_watch.h"

#include <QString>

class ProviderContainer;

// What the companion entry on the home tab shows. Nothing while the status is unknown or history is off.
struct CompanionHomeEntryView final {
    bool visible = false;
    // A refresh of the status failed while an earlier status still decides what is shown.
    bool showRetryNotice = false;
    // The status is being read again: the retry button is disabled and reads "正在重试…".
    bool retrying = false;
    // The service is on: the card for publishing a demand.
    bool showDemandCard = false;
    QString demandSubtitle;
    QString demandButton;
    QString demandLocation;
    // "我的订单", with " · " and the newest buyer booking's status label when there is one.
    QString recentTitle;
    QString recentLocation;

    friend bool operator==(const CompanionHomeEntryView &, const CompanionHomeEntryView &) = default;
};

// The companion home entry's state: follows the companion status and, while the entry shows, the first page of
// the signed-in user's own bookings.
class CompanionHomeEntryState final : public ScreenStateHolder<CompanionHomeEntryView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit CompanionHomeEntryState(ProviderContainer &container);
    ~CompanionHomeEntryState() override;

    // Reads the status again (the retry notice's button).
    void retryStatus();

protected:
    // Runs no action: a failed read shows in the state.
    void showActionError(const QString &message) override;

private:
    void recompute();

    ProviderContainer &m_container;
    ProviderSubscription m_bookings;
    // Settled at least once for the current account; until then nothing of an earlier account is shown.
    bool m_statusSettled = true;
    bool m_bookingsSettled = true;
    CompanionStatusWatch m_watch; // last: its callbacks read the members above
};
