#pragma once

#include "api/companion/companion_booking.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "utils/instant.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

class ProviderContainer;

// Where a claimed booking stands: held for the staff member while the buyer decides, accepted and awaiting
// payment, in effect (booked up to completed), or anything else.
enum class CompanionClaimStage { held, awaitingPayment, effective, other };

[[nodiscard]] CompanionClaimStage companionClaimStage(const QString &status);

// What the progress page shows of a booking.
struct CompanionClaimProgress final {
    CompanionClaimStage stage = CompanionClaimStage::other;
    // Held or awaiting payment: nothing paid yet.
    bool pending = false;
    bool effective = false;
    QString title;
    QString subtitle;
    // The current one of kSteps.
    int step = 0;
    // Until when the buyer may decide, while held; none otherwise.
    std::optional<Instant> holdDeadline;
    // The line of an accepted claim awaiting payment; empty otherwise.
    QString paymentNote;
    // "查看订单" once the booking no longer waits.
    bool showsOrder = false;
    // "放弃本次抢占" while held and the service allows it.
    bool offersWithdrawal = false;

    static inline const QStringList kSteps { QStringLiteral("抢占成功"), QStringLiteral("确认并支付"), QStringLiteral("预约生效") };
    static inline const QString kNote = QStringLiteral("在用户完成支付前，本次预约不生效。请保留可服务时间，避免线下重复安排。");

    [[nodiscard]] static CompanionClaimProgress of(const CompanionBooking &booking);
};

struct CompanionClaimProgressView final {
    AsyncValue<CompanionBooking> booking;
    bool commandRunning = false;
    // The failure of the last companion command, for the banner; null when none.
    std::exception_ptr commandFailure;

    friend bool operator==(const CompanionClaimProgressView &, const CompanionClaimProgressView &) = default;
};

// The claim progress page: the booking read through companionBookingProvider (no polling: it shows the latest read
// until refreshed), and the withdrawal of a held claim through the command runner under "withdraw-claim-" and the
// booking id.
class CompanionClaimProgressState final : public ScreenStateHolder<CompanionClaimProgressView> {
    Q_OBJECT

public:
    static inline const QString kConfirmTitle = QStringLiteral("放弃本次抢占？");
    static inline const QString kConfirmMessage = QStringLiteral("放弃后将释放此时段占位，用户可重新匹配其他服务人员。");

    // The container must outlive the holder.
    CompanionClaimProgressState(ProviderContainer &container, QString bookingId);
    ~CompanionClaimProgressState() override;

    [[nodiscard]] const QString &bookingId() const { return m_bookingId; }
    void refresh();
    // Clears the runner's failure (the banner's "知道了").
    void dismissError();
    // Gives the held claim up (the page asked for confirmation first): whether it went through, so the page
    // returns to the workbench. A failure reads the booking again and stays in the runner for the banner.
    QCoro::Task<bool> withdraw();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();

    ProviderContainer &m_container;
    const QString m_bookingId;
    ProviderSubscription m_booking;
    ProviderSubscription m_commands;
};
