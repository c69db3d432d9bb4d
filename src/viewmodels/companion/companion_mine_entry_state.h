#pragma once

#include "providers/provider_subscription.h"
#include "utils/instant.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/companion/companion_status_watch.h"

#include <QList>
#include <QString>

#include <optional>

class ProviderContainer;

// One benefits tile of the mine entry.
struct CompanionBenefitTile final {
    QString title;
    QString subtitle;
    QString location;

    friend bool operator==(const CompanionBenefitTile &, const CompanionBenefitTile &) = default;
};

// What the companion card of the mine tab shows.
struct CompanionMineEntryView final {
    enum class Shown { nothing, unavailable, entry };
    enum class Recent { loading, failed, empty, booking };

    Shown shown = Shown::nothing;
    // A refresh of the status failed while an earlier status still decides what is shown.
    bool showRetryNotice = false;
    Recent recent = Recent::loading;
    QString recentTitle;
    std::optional<Instant> recentStart;
    QString recentStatus;
    QString recentServiceType;
    QString recentCover;
    QString recentLocation;
    // The service is on: the workbench link, titled by the staff application.
    bool showWorkbench = false;
    QString workbenchTitle;
    QList<CompanionBenefitTile> tiles;
    // The service is off with history: the link to the points, reward and balance records.
    bool showRecordsLink = false;

    friend bool operator==(const CompanionMineEntryView &, const CompanionMineEntryView &) = default;
};

// The companion mine entry's state: follows the companion status and, while the entry shows, the first page of the
// user's own bookings and the benefits account. A status refresh that fails keeps the last status deciding.
class CompanionMineEntryState final : public ScreenStateHolder<CompanionMineEntryView> {
    Q_OBJECT

public:
    // The container must outlive the holder.
    explicit CompanionMineEntryState(ProviderContainer &container);
    ~CompanionMineEntryState() override;

    void retryStatus();
    void retryRecent();

protected:
    // Runs no action: a failed read shows in the state.
    void showActionError(const QString &message) override;

private:
    void recompute();

    ProviderContainer &m_container;
    ProviderSubscription m_bookings;
    ProviderSubscription m_account;
    // Settled at least once for the current account; until then nothing of an earlier account is shown.
    bool m_statusSettled = true;
    bool m_bookingsSettled = true;
    bool m_accountSettled = true;
    CompanionStatusWatch m_watch; // last: its callbacks read the members above
};
