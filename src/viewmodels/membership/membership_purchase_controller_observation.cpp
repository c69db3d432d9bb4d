// The purchase controller's membership observation: the transition timer and the payment countdown.
#include "viewmodels/membership/membership_purchase_controller_observation.h"

#include "services/payment/purchase_observation_section.h"
#include "services/payment/purchase_store.h"
#include "viewmodels/membership/membership_purchase_controller_context.h"

#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <algorithm>

using namespace std::chrono_literals;

// Runs two timers for an observed membership: one to the membership's next transition, one ticking
// each second while the original order's payment time runs. Starting or stopping an observation
// re-evaluates both, and the controller calls the two schedule methods again after reads and
// changes. A reached transition marks the membership unverified, publishes that and asks through a
// link for a refresh, while a countdown tick only raises the state. Both timers are created on
// first use and kept for later starts.
MembershipPurchaseControllerObservation::MembershipPurchaseControllerObservation(
    MembershipPurchaseControllerContext &context)
    : m_context(context)
{
}

MembershipPurchaseControllerObservation::~MembershipPurchaseControllerObservation() = default;

quint64 MembershipPurchaseControllerObservation::startMembershipObservation(std::function<bool()> isVisible)
{
    const quint64 token = ++m_lastObservationToken;
    m_observationToken = token;
    m_observationVisible = std::move(isVisible);
    scheduleTransition();
    schedulePaymentCountdown();
    return token;
}

void MembershipPurchaseControllerObservation::stopMembershipObservation(std::optional<quint64> token)
{
    // A stop from a screen that a newer start has replaced is ignored: after starts 1 and 2, a
    // stop with token 1 changes nothing. Without a token the current observation ends.
    if (token && token != m_observationToken)
        return;
    m_observationToken.reset();
    m_observationVisible = {};
    if (m_transitionTimer)
        m_transitionTimer->stop();
    m_armedTransitionKey.reset();
    // Re-evaluated rather than stopped, because an observed order can keep the countdown running
    // without a screen.
    schedulePaymentCountdown();
}

std::optional<std::chrono::milliseconds> MembershipPurchaseControllerObservation::untilTransition() const
{
    if (!m_context.membership || !m_context.membership->nextTransitionAt)
        return std::nullopt;
    const std::chrono::microseconds sinceRead
        = m_context.membershipReadAt ? m_context.clock->monotonic() - *m_context.membershipReadAt : 0us;
    // The span comes from the server's own two times, less the monotonic time since the read, so
    // the device's wall clock plays no part: 10 s apart and read 4 s ago leaves 6 s.
    const std::chrono::microseconds delay
        = (*m_context.membership->nextTransitionAt - m_context.membership->serverTime) - sinceRead;
    // Rounding up avoids firing a fraction early (0.4 ms becomes 1 ms); a time already passed
    // gives 0.
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(delay), 0ms);
}

void MembershipPurchaseControllerObservation::scheduleTransition()
{
    if (m_context.store)
        return;
    if (m_transitionTimer)
        m_transitionTimer->stop();
    m_armedTransitionKey.reset();
    if (!m_observationToken || !m_context.membership || !m_context.membership->nextTransitionAt)
        return;
    const QString key = membershipTransitionKey(*m_context.membership);
    // A refresh may return the same transition again; arming it once more would fire at once and
    // refresh in a loop.
    if (key == m_context.reachedTransitionKey)
        return;
    if (!m_transitionTimer) {
        m_transitionTimer = m_context.clock->createTimer();
        QObject::connect(
            m_transitionTimer.get(), &ClockTimer::timeout, m_transitionTimer.get(), [this] { onTransitionTimer(); });
    }
    m_armedTransitionKey = key;
    // A farther transition than one timer holds is waited for in turns, each measured afresh from the read.
    m_transitionTimer->start(std::min(*untilTransition(), PurchaseObservationSection::kLongestTransitionWait), true);
}

void MembershipPurchaseControllerObservation::onTransitionTimer()
{
    if (!m_context.current() || !m_armedTransitionKey)
        return;
    const std::optional<std::chrono::milliseconds> remaining = untilTransition();
    if (remaining && *remaining > 0ms) {
        m_transitionTimer->start(std::min(*remaining, PurchaseObservationSection::kLongestTransitionWait), true);
        return;
    }
    // Recorded before anything is published, so a reschedule caused by the change or the refresh
    // finds this transition already handled.
    m_context.reachedTransitionKey = std::exchange(m_armedTransitionKey, std::nullopt);
    m_context.setMembershipVerified(false);
    m_context.purchaseMessage = QStringLiteral("会员时段已到变化时间，状态待同步");
    m_context.changed();
    // Without a visibility check the screen counts as visible here; in the countdown tick it does
    // not.
    if (!m_observationVisible || m_observationVisible())
        m_links.transitionReached();
}

void MembershipPurchaseControllerObservation::schedulePaymentCountdown()
{
    const std::optional<std::chrono::milliseconds> remaining = m_context.coordinator->store().originalPaymentRemaining();
    const bool observed = m_observationToken || m_context.original().observedOrderId;
    if (!m_context.disposed && m_context.current() && observed && remaining && *remaining > 0ms) {
        if (!m_countdownTimer) {
            m_countdownTimer = m_context.clock->createTimer();
            QObject::connect(
                m_countdownTimer.get(), &ClockTimer::timeout, m_countdownTimer.get(), [this] { onCountdownTick(); });
        }
        // Every published change comes through here, so restarting a running timer would keep
        // pushing the next tick back.
        if (!m_countdownTimer->isActive())
            m_countdownTimer->start(1s, false);
        return;
    }
    if (m_countdownTimer)
        m_countdownTimer->stop();
}

void MembershipPurchaseControllerObservation::onCountdownTick()
{
    if (!m_context.current()) {
        m_countdownTimer->stop();
        return;
    }
    if ((m_observationVisible && m_observationVisible()) || m_context.coordinator->observation().orderObservationVisible())
        m_links.raiseState();
    // Checked after the state is raised, so the screens still get the zero. An absent value is not
    // equal to 0ms.
    if (m_context.coordinator->store().originalPaymentRemaining() == 0ms)
        m_countdownTimer->stop();
}

void MembershipPurchaseControllerObservation::stopCountdown()
{
    if (m_countdownTimer)
        m_countdownTimer->stop();
}
