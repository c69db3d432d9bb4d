#pragma once

#include "api/companion/companion_booking.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class ProviderContainer;

// One open request as its page shows it: the read (a reload keeps the request read before), and whether a
// companion command runs.
struct CompanionRequestView final {
    AsyncValue<CompanionBooking> request;
    bool commandRunning = false;

    static inline const QString kClaim = QStringLiteral("抢占预约");
    static inline const QString kUnavailable = QStringLiteral("当前需求不可接取");

    // The last request read, also while it reloads or after a failed reload.
    [[nodiscard]] const std::optional<CompanionBooking> &known() const { return request.maybeValue(); }
    [[nodiscard]] bool claimable() const { return known() && known()->can(QStringLiteral("claim")); }
    [[nodiscard]] QString buttonLabel() const { return claimable() ? kClaim : kUnavailable; }
    [[nodiscard]] bool buttonEnabled() const
    {
        return claimable() && !request.isLoading() && !request.hasError() && !commandRunning;
    }

    friend bool operator==(const CompanionRequestView &, const CompanionRequestView &) = default;
};

// How a claim ended for its page: held (the page makes way for the claim's progress), refused with the text the
// "无法接单" dialog shows, or nothing to show (the runner was busy, or the page or the session went away).
struct CompanionClaimOutcome final {
    bool claimed = false;
    std::optional<QString> refusal;
};

// The open request page: the request read through companionRequestProvider, and its claim through the companion
// command runner under the key "claim-" and the request id.
class CompanionRequestState final : public ScreenStateHolder<CompanionRequestView> {
    Q_OBJECT

public:
    static inline const QString kRefusalTitle = QStringLiteral("无法接单");

    // The container must outlive the holder.
    CompanionRequestState(ProviderContainer &container, QString requestId);
    ~CompanionRequestState() override;

    [[nodiscard]] const QString &requestId() const { return m_requestId; }
    // Reads the request again (the bar's "刷新需求" and the error panel's "重新加载").
    void refresh();
    // Claims the request as last read; one claim at a time, another may start as soon as one ended.
    QCoro::Task<CompanionClaimOutcome> claim();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    const QString m_requestId;
    bool m_claiming = false;
    ProviderSubscription m_request;
    ProviderSubscription m_commands;
};
