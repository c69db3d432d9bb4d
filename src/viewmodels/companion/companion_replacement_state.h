#pragma once

#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class PagedStore;
class ProviderContainer;

// What the offers list shows besides its rows: the command runner's state for the banner.
struct CompanionReplacementsView final {
    std::optional<QString> bookingId;
    bool commandRunning = false;
    std::exception_ptr commandFailure;

    friend bool operator==(const CompanionReplacementsView &, const CompanionReplacementsView &) = default;
};

// "人员替换": the replacement offers of one booking (with a booking id) or of the signed-in staff member, one page in
// the server's order, and the opening of one offer's detail, after which the list reads again.
class CompanionReplacementsState final : public ScreenStateHolder<CompanionReplacementsView> {
    Q_OBJECT

public:
    // From this many offers on the list says that older ones are not shown.
    static constexpr int kLongList = 100;
    static constexpr std::chrono::milliseconds kOpenInterval { 500 };
    // Shows the location and completes when that page closed.
    using Push = std::function<QCoro::Task<void>(QString location)>;

    // The container and the clock must outlive the holder.
    CompanionReplacementsState(ProviderContainer &container, std::optional<QString> bookingId, Clock &clock);
    ~CompanionReplacementsState() override;

    // The offers, de-duplicated by id.
    [[nodiscard]] std::shared_ptr<PagedStore> list() const { return m_list; }
    // Reads the offers anew and completes when that settled (a failure shows in the list).
    QCoro::Task<void> refresh();
    // Opens the offer's detail through push, one at a time and not again within 500 ms; once it closed the list
    // reads again. Whether it opened.
    QCoro::Task<bool> open(QString replacementId, Push push);
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    std::shared_ptr<PagedStore> m_list;
    ProviderSubscription m_commands;
    ProviderSubscription m_identity;
};
