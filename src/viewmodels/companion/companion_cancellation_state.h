#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_page.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/json.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ProviderContainer;

// What the cancellation block of a booking shows: the booking as its page last read it, the booking's requests,
// and what keeps the block busy.
struct CompanionCancellationView final {
    CompanionBooking booking;
    AsyncValue<CompanionPage<CompanionCancellationRequest>> requests;
    bool bookingLoading = false;
    bool commandRunning = false;
    bool requesting = false;
    bool deciding = false;
    // The body of the last request whose outcome is unknown: sent again as it is, and the reason stays locked.
    std::optional<Json> keptBody;
    // The reason rule's message under the field; empty when none.
    QString reasonError;

    static inline const QString kTitle = QStringLiteral("协商取消服务");
    static inline const QString kForeign = QStringLiteral("取消申请不属于当前订单，请刷新后重试");
    static inline const QString kNote = QStringLiteral("服务开始后需接单人员同意才能取消。同意前服务继续，费用按实际服务时长核算，未服务部分退款。");
    static inline const QString kSettlementNote = QStringLiteral("金额以服务端核算结果为准，退款到账进度以订单退款记录为准。");
    static inline const QString kReasonRequired = QStringLiteral("请填写取消原因");

    // A direct demand seen by its buyer or its staff member: anything else shows nothing.
    [[nodiscard]] bool applies() const;
    [[nodiscard]] bool busy() const { return commandRunning || bookingLoading || deciding || requesting; }
    // A write of this block or of another screen runs.
    [[nodiscard]] bool writing() const { return commandRunning || deciding || requesting; }
    [[nodiscard]] bool buyer() const { return booking.viewerRole == QLatin1String("buyer"); }
    [[nodiscard]] bool staff() const { return booking.viewerRole == QLatin1String("provider"); }
    [[nodiscard]] bool inService() const { return booking.status == QLatin1String("IN_SERVICE"); }
    // A request of the list names another booking.
    [[nodiscard]] bool foreign() const;
    // The buyer of a booking in service with no pending request.
    [[nodiscard]] bool canRequest() const;
    // The reason sent again while a body is kept.
    [[nodiscard]] QString keptReason() const;
    // The status line of one request.
    [[nodiscard]] QString statusText(const QString &status) const;
    // Whether the staff member is offered the decision on the request now (the button may still be disabled).
    [[nodiscard]] bool offersDecision(const CompanionCancellationRequest &request, const QString &decision) const;

    friend bool operator==(const CompanionCancellationView &, const CompanionCancellationView &) = default;
};

// The negotiated cancellation of one booking (the block is keyed by "cancellations-" and the booking id): the
// requests read through companionCancellationRequestsProvider, the buyer's request under the command key
// "request-cancellation-" and the booking id, the staff member's decision under "decide-cancellation-" and the
// request id. The host page hands in each new read of its booking.
class CompanionCancellationState final : public ScreenStateHolder<CompanionCancellationView> {
    Q_OBJECT

public:
    // Asks the staff member to confirm a decision ("accept" or "reject"): true to send it.
    using Confirm = std::function<QCoro::Task<bool>(QString decision)>;

    // The container must outlive the holder.
    CompanionCancellationState(ProviderContainer &container, CompanionBooking booking);
    ~CompanionCancellationState() override;

    [[nodiscard]] QString key() const { return QStringLiteral("cancellations-") + state().booking.id; }
    // A new read of the host's booking (the same booking id).
    void setBooking(const CompanionBooking &booking);
    // The booking and its requests are read again.
    void refresh();
    // The buyer's request with the typed reason (or, while one is kept, the kept body): true when the service
    // took it, so the typed reason can go.
    QCoro::Task<bool> request(QString reason);
    // The staff member's decision on the request, after confirm said yes.
    QCoro::Task<void> decide(QString requestId, QString decision, Confirm confirm);

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    [[nodiscard]] std::optional<CompanionCancellationRequest> loadedRequest(const QString &requestId) const;

    ProviderContainer &m_container;
    const QString m_bookingId;
    ProviderSubscription m_requests;
    ProviderSubscription m_booking;
    ProviderSubscription m_commands;
};
