// The purchase coordinator's observations (the channel's, and a screen's of one order), the platform's
// subscription management and the hiding of private state.
#include "services/payment/purchase_coordinator.h"

#include "async/fire_and_forget.h"
#include "platform/logging/stack_trace.h"
#include "services/payment/purchase_channel.h"
#include "services/payment/subscription_manage_diagnostics.h"
#include "utils/clock_timer.h"

#include <QPointer>

void PurchaseCoordinator::onChannelObservation(const PurchaseChannelObservation &observation)
{
    // Only news of the held record's own order in this scope counts. While no record is held, an
    // observation is dropped rather than kept for later.
    if (!current() || !(observation.scope == m_scope) || !m_s.record || m_s.record->orderId != observation.orderId)
        return;
    // The public query's guard: skipped while another query or action runs. With the journal read (it is, as a
    // record is held) recovering is the query of the original.
    fireAndForget(recover());
}

quint64 PurchaseCoordinator::startObserving(QString orderId, std::function<bool()> isVisible)
{
    // A new observation replaces the old one, whose token then no longer matches, so a late
    // stopObserving with it cannot end this one.
    stopObserving();
    const quint64 token = ++m_lastObservationToken;
    m_observationToken = token;
    m_observationVisible = std::move(isVisible);
    if (!current())
        return token;
    m_s.observedOrderId = std::move(orderId);
    scheduleOrderTransition();
    return token;
}

void PurchaseCoordinator::stopObserving(std::optional<quint64> token)
{
    // A call without a token stops whatever is being observed; one with an outdated token does
    // nothing.
    if (token && token != m_observationToken)
        return;
    m_observationToken.reset();
    m_observationVisible = {};
    cancelOrderTransition();
    m_s.observedOrderId.reset();
}

bool PurchaseCoordinator::orderObservationVisible() const
{
    return m_observationVisible && m_observationVisible();
}

QCoro::Task<void> PurchaseCoordinator::manage()
{
    const qint64 epoch = m_s.privateEpoch;
    if (!current() || m_s.running || m_s.querying || !m_adapter->supportsManagement())
        co_return;
    const QPointer<PurchaseCoordinator> self(this);
    m_s.running = true;
    m_s.message.reset();
    notify();
    try {
        auto managing = m_adapter->manage();
        co_await std::move(managing);
    } catch (...) {
        logSubscriptionManageFailure(std::current_exception(), currentStackTrace());
        // The message belongs to the session facts the step started from, so it is left out once
        // the epoch has moved on.
        if (self && isCurrentEpoch(epoch))
            m_s.message = QString::fromUtf8("订阅管理暂不可用，请稍后重试");
    }
    if (!self)
        co_return;
    // Cleared whatever the epoch, since this call set it; left set, it would block later actions.
    m_s.running = false;
    notify();
}

void PurchaseCoordinator::hideAfterAccessDenial()
{
    hidePrivateState();
}

void PurchaseCoordinator::hidePrivateState()
{
    // Steps in flight compare the epoch they captured with this one and drop their results. The
    // running and querying flags stay as they are, because the steps that set them clear them on
    // return.
    ++m_s.privateEpoch;
    m_s.phase = PurchaseFlowPhase::idle;
    m_s.message.reset();
    m_s.queryError = nullptr;
    m_s.pendingOperationId.reset();
    m_pendingCancellation.reset();
    m_pendingCancellationEpoch.reset();
    m_intentNotFound = false;
    m_launchNotFound = false;
    m_restoreRetryable = false;
    forgetRestoreProgress();
    m_s.order.reset();
    m_s.orderFresh = false;
    m_s.record.reset();
    // Makes the next queryOriginal go through recover instead of the held record.
    m_journalRead = false;
    m_s.launchAuthorization.reset();
    stopObserving();
    notify();
}
