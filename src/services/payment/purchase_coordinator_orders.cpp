// The purchase coordinator's order reads: the phase an order shows, its mirror in the journal, the order
// transition timer and the payment time left.
#include "services/payment/purchase_coordinator.h"

#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

bool isFixedWindowPolicy(const std::optional<QString> &policy)
{
    return policy == QLatin1String(kFixedWindowIntentPolicy);
}

// Drops the fraction of a millisecond and never goes below zero: 1999 microseconds give 1 ms, and
// a time already past gives 0.
std::chrono::milliseconds wholeMillisAtLeastZero(std::chrono::microseconds duration)
{
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(duration), 0ms);
}

} // namespace

// Age of the last accepted order read on the monotonic clock, so a change of the device's wall
// time does not shift it.
std::chrono::microseconds PurchaseCoordinator::sinceOrderRead() const
{
    if (!m_orderReadStarted)
        return 0us;
    return m_clock->monotonic() - *m_orderReadStarted;
}

// Reads one order and makes it the shown one. A failure is rethrown even when the epoch has
// changed, so callers check the epoch themselves before they show anything.
QCoro::Task<void> PurchaseCoordinator::readOrder(QString orderId)
{
    const qint64 epoch = m_s.privateEpoch;
    const QPointer<PurchaseCoordinator> self(this);
    m_s.orderFresh = false;
    m_s.orderReadError = nullptr;
    // A denial sticks to its order until a read of it succeeds; another order starts without it.
    if (m_s.orderReadId != orderId)
        m_s.orderReadDenied = false;
    m_s.orderReadId = orderId;
    // Taken before the request, so the time on the wire counts as elapsed: with 60 s left by the
    // reply's server time and 2 s of travel, 58 s are shown.
    const std::chrono::microseconds started = m_clock->monotonic();

    const bool recordOrder = m_s.record && m_s.record->orderId == orderId;
    // The windowed read is chosen from what is already known, either the held record or the order
    // now shown; otherwise the plain read is used.
    const bool windowed = (recordOrder && windowedOriginal())
        || (m_s.order && m_s.order->orderId == orderId && isFixedWindowPolicy(m_s.order->intentPolicy));
    std::optional<MembershipPurchaseOrder> read;
    try {
        auto reading = windowed ? m_repository->loadWindowedOrder(orderId) : m_repository->loadOrder(orderId);
        read = co_await std::move(reading);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (self && isCurrentEpoch(epoch)) {
            m_s.orderReadError = failure;
            if (isMembershipAccessDenial(failure)) {
                m_s.order.reset();
                m_s.orderReadDenied = true;
                stopObserving();
            }
        }
        std::rethrow_exception(failure);
    }
    if (!self || !isCurrentEpoch(epoch))
        co_return;
    // A reply about another order is refused before it can replace the shown one.
    if (read->orderId != orderId) {
        m_s.orderReadError = purchaseStateError("order mismatch");
        std::rethrow_exception(m_s.orderReadError);
    }

    if (m_s.record && m_s.record->orderId == orderId)
        m_s.queryError = nullptr;
    m_s.order = std::move(read);
    m_s.orderReadDenied = false;
    m_orderReadStarted = started;
    const std::optional<QString> key = purchaseOrderTransitionKey(*m_s.order);
    // A reply that still carries the transition already reached is not fresh: the server has not
    // moved past it yet.
    m_s.orderFresh = !key || key != m_reachedTransitionKey;
    scheduleOrderTransition();
    m_s.phase = purchaseFlowPhaseFor(*m_s.order);

    // Copied because m_s.order may be replaced or cleared while the journal write is awaited.
    const MembershipPurchaseOrder order = *m_s.order;
    if (m_s.record && m_s.record->orderId == orderId) {
        co_await mirrorOrder(order);
        if (!self)
            co_return;
    }
    if (isCurrentEpoch(epoch))
        showOrderMessage(order);
}

QCoro::Task<void> PurchaseCoordinator::mirrorOrder(MembershipPurchaseOrder order)
{
    if (order.terminal())
        m_s.launchAuthorization.reset();
    const PurchaseOrderMirror mirror = mirrorOrderStage(*m_s.record, order, windowedOriginal());
    // Overrides the phase readOrder took from the order alone, since the record leaves the outcome
    // open.
    if (mirror.outcomeOpen)
        m_s.phase = PurchaseFlowPhase::unknown;
    PurchaseJournalRecord::Changes mirrored;
    mirrored.stage = mirror.stage;
    mirrored.intentId = order.intentId;
    co_await persist(m_s.record->copy(mirrored));
}

void PurchaseCoordinator::showOrderMessage(const MembershipPurchaseOrder &order)
{
    m_s.pendingOperationId.reset();
    // The order still awaits payment although a cancellation is recorded for it, so the
    // cancellation text wins over the order's own state.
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

QCoro::Task<void> PurchaseCoordinator::refreshOrder(QString orderId)
{
    if (!current() || m_s.running || m_s.querying)
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    const qint64 epoch = m_s.privateEpoch;
    m_s.querying = true;
    notify();
    try {
        co_await readOrder(orderId);
    } catch (...) {
        if (!self)
            co_return;
        // After a change of epoch the failure is not shown, but the querying flag below is still
        // cleared.
        if (isCurrentEpoch(epoch)) {
            m_s.phase = PurchaseFlowPhase::error;
            m_s.message = QString::fromUtf8("订单暂时无法读取，请重试");
        }
    }
    if (!self)
        co_return;
    m_s.querying = false;
    notify();
}

std::optional<std::chrono::milliseconds> PurchaseCoordinator::originalPaymentRemaining() const
{
    if (!current() || !m_s.order || !isFixedWindowPolicy(m_s.order->intentPolicy) || !m_s.order->continuationExpiresAt)
        return std::nullopt;
    // Both instants are the server's, so the device clock's error drops out. With expiry at
    // 12:15:00, server time 12:00:00 and 90 s since the read, 810000 ms remain.
    return wholeMillisAtLeastZero((*m_s.order->continuationExpiresAt - m_s.order->serverTime) - sinceOrderRead());
}

std::optional<std::chrono::milliseconds> PurchaseCoordinator::untilOrderTransition() const
{
    if (!m_s.order || !m_s.order->nextTransitionAt)
        return std::nullopt;
    return wholeMillisAtLeastZero((*m_s.order->nextTransitionAt - m_s.order->serverTime) - sinceOrderRead());
}

void PurchaseCoordinator::cancelOrderTransition()
{
    if (m_transitionTimer)
        m_transitionTimer->stop();
    // A timeout that still arrives finds no key and is ignored.
    m_armedTransitionKey.reset();
}

void PurchaseCoordinator::scheduleOrderTransition()
{
    cancelOrderTransition();
    // The timer runs only for the order under observation, and only while an observation token is
    // held.
    if (!m_s.order || m_s.order->orderId != m_s.observedOrderId || !m_observationToken)
        return;
    const std::optional<QString> key = purchaseOrderTransitionKey(*m_s.order);
    const std::optional<std::chrono::milliseconds> delay = untilOrderTransition();
    // A transition already reached is not armed again; otherwise a server that keeps answering
    // with the same one would cause read after read without a pause.
    if (!key || !delay || key == m_reachedTransitionKey)
        return;
    if (!m_transitionTimer) {
        m_transitionTimer = m_clock->createTimer();
        connect(m_transitionTimer.get(), &ClockTimer::timeout, this, &PurchaseCoordinator::onTransitionTimer);
    }
    m_armedTransitionKey = key;
    // A QTimer takes no longer interval: a farther transition is waited for in turns, each measured afresh
    // from the read, until it is due.
    m_transitionTimer->start(std::min(*delay, kLongestTransitionWait), true);
}

void PurchaseCoordinator::onTransitionTimer()
{
    if (!current() || !m_armedTransitionKey)
        return;
    const std::optional<std::chrono::milliseconds> remaining = untilOrderTransition();
    // Only one turn of a longer wait has ended, so the key stays armed and the rest is waited for.
    if (remaining && *remaining > 0ms) {
        m_transitionTimer->start(std::min(*remaining, kLongestTransitionWait), true);
        return;
    }
    // Recorded before the refresh, so that readOrder can recognise the same transition in the
    // reply.
    m_reachedTransitionKey = m_armedTransitionKey;
    m_armedTransitionKey.reset();
    m_s.orderFresh = false;
    m_s.message = QString::fromUtf8("原单已到状态变化时间，待同步");
    notify();
    // A hidden screen gets the stale mark but no request; without a visibility callback the order
    // is read.
    if (m_observationVisible && !m_observationVisible())
        return;
    if (m_s.order)
        fireAndForget(refreshOrder(m_s.order->orderId));
}
