// The purchase engine's observations: the channel's, and a screen's of one order with its transition timer.
#include "services/payment/purchase_observation_section.h"

#include "async/fire_and_forget.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

// Watches an order from two sides: a channel observation about the recorded order starts a
// recovery, and a timer fires when the order a screen shows is due to change state. startObserving
// and each scheduleOrderTransition set the timer from the shared order. When it runs out, the
// order is marked stale and, if the screen is visible, read again. Links must be set before either
// event can arrive.
PurchaseObservationSection::PurchaseObservationSection(PurchaseStore &store)
    : PurchaseSection(store)
{
}

PurchaseObservationSection::~PurchaseObservationSection() = default;

void PurchaseObservationSection::listenToChannel()
{
    // The callback may outlive the section, so it holds a QPointer and does nothing once the
    // section is gone.
    const QPointer<PurchaseObservationSection> self(this);
    m_subscription = m_store.adapter().observe(
        [self](const PurchaseChannelObservation &observation) {
            if (self)
                self->onChannelObservation(observation);
        },
        {});
}

void PurchaseObservationSection::dispose()
{
    stopObserving();
    m_subscription.reset();
}

void PurchaseObservationSection::onChannelObservation(const PurchaseChannelObservation &observation)
{
    if (!current() || !(observation.scope == m_store.journalScope()) || !m_s.record
        || m_s.record->orderId != observation.orderId)
        return;
    // The public query's guard: skipped while another query or action runs. With the journal read (it is, as a
    // record is held) recovering is the query of the original.
    fireAndForget(m_links.recover());
}

quint64 PurchaseObservationSection::startObserving(QString orderId, std::function<bool()> isVisible)
{
    // One observation runs at a time. If the section is not current, the token is still returned
    // but no order is observed.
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

void PurchaseObservationSection::stopObserving(std::optional<quint64> token)
{
    // A late stop from a replaced screen is ignored: with token 2 running, stopping token 1
    // changes nothing.
    if (token && token != m_observationToken)
        return;
    m_observationToken.reset();
    m_observationVisible = {};
    cancelOrderTransition();
    m_s.observedOrderId.reset();
}

bool PurchaseObservationSection::orderObservationVisible() const
{
    return m_observationVisible && m_observationVisible();
}

std::optional<std::chrono::milliseconds> PurchaseObservationSection::untilOrderTransition() const
{
    if (!m_s.order || !m_s.order->nextTransitionAt)
        return std::nullopt;
    // A transition 60s after the server time, with 20s since the read, leaves 40s; after 70s the
    // result is 0ms, not negative.
    const std::chrono::microseconds left
        = (*m_s.order->nextTransitionAt - m_s.order->serverTime) - m_store.sinceOrderRead();
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(left), 0ms);
}

void PurchaseObservationSection::cancelOrderTransition()
{
    if (m_transitionTimer)
        m_transitionTimer->stop();
    m_armedTransitionKey.reset();
}

void PurchaseObservationSection::scheduleOrderTransition()
{
    cancelOrderTransition();
    if (!m_s.order || m_s.order->orderId != m_s.observedOrderId || !m_observationToken)
        return;
    const std::optional<QString> key = purchaseOrderTransitionKey(*m_s.order);
    const std::optional<std::chrono::milliseconds> delay = untilOrderTransition();
    // A transition already reached is not armed again, or a read that returns the same key would
    // fire at once and loop.
    if (!key || !delay || key == m_facts.reachedTransitionKey)
        return;
    if (!m_transitionTimer) {
        m_transitionTimer = m_store.clock().createTimer();
        connect(m_transitionTimer.get(), &ClockTimer::timeout, this, &PurchaseObservationSection::onTransitionTimer);
    }
    m_armedTransitionKey = key;
    // A QTimer takes no longer interval: a farther transition is waited for in turns, each measured afresh
    // from the read, until it is due.
    m_transitionTimer->start(std::min(*delay, kLongestTransitionWait), true);
}

void PurchaseObservationSection::onTransitionTimer()
{
    if (!current() || !m_armedTransitionKey)
        return;
    const std::optional<std::chrono::milliseconds> remaining = untilOrderTransition();
    if (remaining && *remaining > 0ms) {
        m_transitionTimer->start(std::min(*remaining, kLongestTransitionWait), true);
        return;
    }
    // Recorded before the new read, so that readOrder keeps the order stale if the server still
    // gives the same transition.
    m_facts.reachedTransitionKey = m_armedTransitionKey;
    m_armedTransitionKey.reset();
    m_s.orderFresh = false;
    m_s.message = QString::fromUtf8("原单已到状态变化时间，待同步");
    notify();
    // A hidden screen gets the stale mark and message but causes no request.
    if (m_observationVisible && !m_observationVisible())
        return;
    if (m_s.order)
        fireAndForget(m_links.refreshOrder(m_s.order->orderId));
}
