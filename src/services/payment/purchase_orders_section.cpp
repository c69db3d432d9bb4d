// The purchase engine's order reads: the phase an order shows, its mirror in the journal and its message.
#include "services/payment/purchase_orders_section.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"

#include <QPointer>

// Reads an order from the server and makes it the shared state: order, freshness, phase, journal
// record and message. readOrder does the work and passes failures on to its caller, while
// refreshOrder wraps it for use on its own, with the querying flag and an error text. mirrorOrder
// writes to the journal only for the recorded order, and showOrderMessage comes last so that it
// sees the mirrored stage.
PurchaseOrdersSection::PurchaseOrdersSection(PurchaseStore &store)
    : PurchaseSection(store)
{
}

QCoro::Task<void> PurchaseOrdersSection::readOrder(QString orderId)
{
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseOrdersSection> self(this);
    // The order held so far counts as stale until the read succeeds. A denial is remembered while
    // the same order is read again and dropped for another one.
    m_s.orderFresh = false;
    m_s.orderReadError = nullptr;
    if (m_s.orderReadId != orderId)
        m_s.orderReadDenied = false;
    m_s.orderReadId = orderId;
    // Taken before the request, so the time spent waiting for the answer belongs to the order's
    // age.
    const std::chrono::microseconds started = m_store.clock().monotonic();

    const bool recordOrder = m_s.record && m_s.record->orderId == orderId;
    // The windowed request is chosen if either the journal or the order already held says so, as
    // the answer itself is not known yet.
    const bool windowed = (recordOrder && m_store.windowedOriginal())
        || (m_s.order && m_s.order->orderId == orderId && isFixedWindowIntentPolicy(m_s.order->intentPolicy));
    std::optional<MembershipPurchaseOrder> read;
    try {
        auto reading = windowed ? m_store.repository().loadWindowedOrder(orderId) : m_store.repository().loadOrder(orderId);
        read = co_await std::move(reading);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && isCurrentEpoch(epoch)) {
            m_s.orderReadError = failure;
            // A denied order is removed from the shared state; after other failures the last known
            // one stays, marked stale.
            if (isMembershipAccessDenial(failure)) {
                m_s.order.reset();
                m_s.orderReadDenied = true;
                m_links.readDenied();
            }
        }
        // Rethrown even when the epoch has changed; in that case the shared state is left
        // untouched.
        std::rethrow_exception(failure);
    }
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // An answer for another order is refused before it can replace the one held.
    if (read->orderId != orderId) {
        m_s.orderReadError = purchaseStateError("order mismatch");
        std::rethrow_exception(m_s.orderReadError);
    }

    if (m_s.record && m_s.record->orderId == orderId)
        m_s.queryError = nullptr;
    m_s.order = std::move(read);
    m_s.orderReadDenied = false;
    m_facts.orderReadStarted = started;
    const std::optional<QString> key = purchaseOrderTransitionKey(*m_s.order);
    // An order whose transition has already been reached stays stale until the server gives
    // another key or none.
    m_s.orderFresh = !key || key != m_facts.reachedTransitionKey;
    m_links.orderRead();
    m_s.phase = purchaseFlowPhaseFor(*m_s.order);

    const MembershipPurchaseOrder order = *m_s.order;
    if (m_s.record && m_s.record->orderId == orderId) {
        co_await mirrorOrder(order);
        if (!self)
            co_return;
    }
    if (isCurrentEpoch(epoch))
        showOrderMessage(order);
}

// A terminal order can no longer be launched, so its authorization goes first. An open outcome
// overrides the phase the read has set.
QCoro::Task<void> PurchaseOrdersSection::mirrorOrder(MembershipPurchaseOrder order)
{
    if (order.terminal())
        m_s.launchAuthorization.reset();
    const PurchaseOrderMirror mirror = mirrorOrderStage(*m_s.record, order, m_store.windowedOriginal());
    if (mirror.outcomeOpen)
        m_s.phase = PurchaseFlowPhase::unknown;
    PurchaseJournalRecord::Changes mirrored;
    mirrored.stage = mirror.stage;
    mirrored.intentId = order.intentId;
    co_await m_store.persist(m_s.record->copy(mirrored));
}

void PurchaseOrdersSection::showOrderMessage(const MembershipPurchaseOrder &order)
{
    m_s.pendingOperationId.reset();
    // A stored cancellation outranks the order's own phase while the server still awaits payment.
    const bool cancellationOpen = m_s.record && m_s.record->orderId == order.orderId
        && m_s.record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)
        && order.progress() == OrderProgress::awaitingPayment;
    if (cancellationOpen) {
        m_s.phase = PurchaseFlowPhase::unknown;
        const QString reason = m_s.record->cancellationReason.value_or(QStringLiteral("apple_purchase_not_started"));
        m_s.message = applePurchaseBlockText(reason) + QString::fromUtf8("原单取消尚待同步，可重试取消原单。");
        return;
    }
    if (m_s.orderFresh)
        m_s.message.reset();
    else
        m_s.message = QString::fromUtf8("原单已到状态变化时间，最后已知事实待同步");
}

QCoro::Task<void> PurchaseOrdersSection::refreshOrder(QString orderId)
{
    // Skipped, not queued, while another action or query runs.
    if (!current() || m_s.running || m_s.querying)
        co_return;
    const QPointer<PurchaseOrdersSection> self(this);
    const qint64 epoch = m_s.privateEpoch;
    m_s.querying = true;
    notify();
    try {
        co_await readOrder(orderId);
    } catch (...) {
        if (!self)
            co_return;
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = QString::fromUtf8("订单暂时无法读取，请重试");
        }
    }
    if (!self)
        co_return;
    // Cleared after success and failure alike, otherwise later refreshes would be turned away.
    m_s.querying = false;
    notify();
}
