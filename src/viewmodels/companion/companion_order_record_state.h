#pragma once

#include "api/companion/companion_order_record.h"
#include "providers/async_value.h"
#include "providers/provider_subscription.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>

class ProviderContainer;

struct CompanionOrderRecordView final {
    CompanionOrderRecordKey key;
    AsyncValue<CompanionOrderRecord> record;
    // A payment check runs.
    bool querying = false;
    bool commandRunning = false;
    std::exception_ptr commandFailure;
    // The outcome of a payment check, shown for four seconds; the serial moves with every new notice.
    QString notice;
    quint64 noticeSerial = 0;

    friend bool operator==(const CompanionOrderRecordView &, const CompanionOrderRecordView &) = default;
};

// The record page of one payment, refund or dispute of a booking: the record through companionOrderRecordProvider
// and, for a payment of the scheduled workflow, a check of its result with the payment channel (a read: it sends
// no key and creates nothing).
class CompanionOrderRecordState final : public ScreenStateHolder<CompanionOrderRecordView> {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kNoticeDuration { 4000 };
    static inline const QString kChecked = QStringLiteral("已完成付款结果核对，请以最新记录及订单状态为准。");
    static inline const QString kOtherWorkflow = QStringLiteral("当前版本仅支持查看此类订单的付款记录。");
    static inline const QString kUnavailableNotice = QStringLiteral("当前记录不可用，请返回订单核对。");

    // The container must outlive the holder.
    CompanionOrderRecordState(ProviderContainer &container, CompanionOrderRecordKey key);
    ~CompanionOrderRecordState() override;

    // Reads the record again (for a payment or a refund the booking first) and completes once it settled; its
    // failure is the view's to show.
    QCoro::Task<void> reload();
    // Checks the payment with its channel: the record is read again, the booking must still be the buyer's and on
    // the scheduled workflow, then GET "/payment-attempts/:id" and the record once more; the outcome is a notice.
    // Nothing happens while a check runs; after a change of account the outcome is dropped.
    QCoro::Task<void> queryPayment();
    void dismissError();

protected:
    void showActionError(const QString &) override {}

private:
    void recompute();
    QCoro::Task<CompanionOrderRecord> refreshDetail();
    void notify(const QString &text);

    ProviderContainer &m_container;
    ProviderSubscription m_record;
    ProviderSubscription m_commands;
};
