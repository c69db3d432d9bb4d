// The purchase controller's original purchase: its recovery and query, the transaction sync it starts and the
// read that sync repeats, the reaction to transaction events and new legal revisions, the membership observation
// with its transition timer and the payment countdown.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/membership/membership_transaction_sync.h"

#include <QPointer>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

void ignorePurchaseFailure(std::exception_ptr)
{
}

QCoro::Task<void> settleOriginalRun(QCoro::Task<void> task, Completer<void> run, std::function<void()> ended)
{
    std::exception_ptr failure;
    try {
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    ended();
    if (failure)
        run.fail(failure);
    else
        run.complete();
}

// A read of the order that failed for a while only: the sync reads again.
bool transientOrderReadFailure(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &failure) {
        if (failure.type() == ApiExceptionType::connection || failure.type() == ApiExceptionType::timeout)
            return true;
        if (failure.type() == ApiExceptionType::server)
            return failure.statusCode() != 401 && failure.statusCode() != 429;
    } catch (...) {
    }
    return false;
}

} // namespace

bool sameMembershipTextMap(const MembershipTextMap &a, const MembershipTextMap &b)
{
    if (a.size() != b.size())
        return false;
    return std::all_of(a.begin(), a.end(), [&b](const std::pair<QString, QString> &entry) {
        return std::any_of(b.begin(), b.end(), [&entry](const std::pair<QString, QString> &other) { return other == entry; });
    });
}

QCoro::Task<void> MembershipPurchaseController::recoverOriginal()
{
    if (!m_recoverRun) {
        ++m_recoverCount;
        Completer<void> run;
        m_recoverRun = run;
        const QPointer<MembershipPurchaseController> self(this);
        const int count = m_recoverCount;
        fireAndForget(settleOriginalRun(m_coordinator->recover(), run, [self, count] {
            if (self && self->m_recoverCount == count)
                self->m_recoverRun.reset();
        }));
        if (run.isCompleted() && m_recoverCount == count)
            m_recoverRun.reset();
        return run.future();
    }
    return m_recoverRun->future();
}

QCoro::Task<void> MembershipPurchaseController::queryOriginal()
{
    if (m_restoreAccessRecovering)
        return []() -> QCoro::Task<void> { co_return; }();
    return queryOriginalWith();
}

QCoro::Task<void> MembershipPurchaseController::queryOriginalWith(
    bool checkPurchaseAuthority, std::function<bool()> isCurrent, bool readCatalog, bool readOnlyOriginal)
{
    const auto stillAsked = [&isCurrent] { return !isCurrent || isCurrent(); };
    if (!current() || !m_signedIn || !stillAsked())
        co_return;
    const QPointer<MembershipPurchaseController> self(this);
    const qint64 epoch = privateEpoch();
    const std::optional<PurchaseJournalRecord> record = original().record;
    if (!(readOnlyOriginal && !m_coordinator->recoveryReady())) {
        if (readOnlyOriginal && record && record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
            if (record->orderId)
                co_await m_coordinator->refreshOrder(*record->orderId);
        } else {
            co_await recoverOriginal();
        }
        if (!self)
            co_return;
    }
    if (isCurrentPrivateEpoch(epoch) && stillAsked()) {
        const bool authorityCheck = checkPurchaseAuthority && readyOriginalForAuthorityCheck();
        co_await refreshWith(false, true, readCatalog || authorityCheck);
        if (!self)
            co_return;
        if (isCurrentPrivateEpoch(epoch) && authorityCheck && readyOriginalForAuthorityCheck()) {
            (void)co_await readPurchaseMembership();
            if (!self)
                co_return;
            if (isCurrentPrivateEpoch(epoch) && readyOriginalForAuthorityCheck() && needsSubscriptionAuthority()) {
                (void)co_await syncSubscriptionForPurchase(epoch);
                if (!self)
                    co_return;
            }
        }
    }
    if (isCurrentPrivateEpoch(epoch) && stillAsked())
        startOriginalSync(true);
}

bool MembershipPurchaseController::readyOriginalForAuthorityCheck() const
{
    if (!current() || !m_signedIn || m_platform != MembershipPlatform::ios)
        return false;
    const PurchaseCoordinatorState &s = original();
    if (!s.record || !s.record->unresolved() || purchasePayloadText(s.record->command.payload(), "kind", QStringLiteral("restore_apple")))
        return false;
    if (s.phase != PurchaseFlowPhase::readyToLaunch || !s.orderFresh || !s.order || !s.order->canContinue
        || s.order->stage != QLatin1String("ready_to_launch") || s.record->orderId != s.order->orderId)
        return false;
    return s.record->stage == QLatin1String("ready_to_launch")
        || (s.record->stage == QLatin1String("launch_preparing") && hasLaunchAuthorization());
}

QCoro::Task<void> MembershipPurchaseController::refreshAfterTransaction()
{
    const PurchaseCoordinatorState &s = original();
    if (m_coordinator->hasUnresolved() && s.record && !purchasePayloadText(s.record->command.payload(), "kind", QStringLiteral("restore_apple")))
        m_originalSyncPending = true;
    ++m_purchaseReadGeneration;
    m_purchaseMembershipVerified = false;
    const QPointer<MembershipPurchaseController> self(this);
    std::exception_ptr failure;
    try {
        co_await refreshWith(false, true);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && current() && m_originalSyncPending)
        startOriginalSync();
    if (failure)
        std::rethrow_exception(failure);
}

void MembershipPurchaseController::startOriginalSync(bool explicitStart)
{
    if (!m_transactionSync || !current())
        return;
    const PurchaseCoordinatorState &s = original();
    if (s.running || s.querying || !s.record || !s.record->orderId)
        return;
    const QString orderId = *s.record->orderId;
    if (s.record->stage == QLatin1String("ready_to_launch"))
        return;
    const std::optional<OrderProgress> progress = s.order ? std::optional(s.order->progress()) : std::nullopt;
    if (progress == OrderProgress::stopped || progress == OrderProgress::revoked)
        return;
    if (s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal) && progress != OrderProgress::delivered)
        return;
    if (s.order && s.order->orderId != orderId)
        return;
    if (m_originalSyncPending && m_transactionSync->hasActiveRunFor(orderId)) {
        if (m_originalSyncWait)
            return;
        const qint64 epoch = privateEpoch();
        const quint64 waitRun = ++m_originalSyncWaitRun;
        Completer<void> wait;
        m_originalSyncWait = wait;
        const QPointer<MembershipPurchaseController> self(this);
        fireAndForget(settleOriginalRun(m_transactionSync->start(orderId), wait, [self, waitRun, epoch, orderId] {
            if (!self || self->m_originalSyncWaitRun != waitRun || !self->m_originalSyncWait)
                return;
            self->m_originalSyncWait.reset();
            const std::optional<PurchaseJournalRecord> &now = self->original().record;
            if (self->isCurrentPrivateEpoch(epoch) && now && now->orderId == orderId)
                self->startOriginalSync();
        }));
        return;
    }
    const bool wasPending = std::exchange(m_originalSyncPending, false);
    fireAndForget(m_transactionSync->start(orderId, explicitStart || wasPending), &ignorePurchaseFailure);
}

QCoro::Task<bool> MembershipPurchaseController::syncOriginalRead(QString orderId, std::function<bool()> isCurrent)
{
    {
        const PurchaseCoordinatorState &s = original();
        if (!current() || s.running || s.querying || !ownsOrderDisplay(orderId))
            co_return false;
    }
    const QPointer<MembershipPurchaseController> self(this);
    co_await m_coordinator->refreshOrder(orderId);
    if (!self || !current())
        co_return true;
    if (isCurrent && !isCurrent())
        co_return false;
    const PurchaseCoordinatorState &s = original();
    if (s.orderReadDenied)
        co_return true;
    if (s.orderReadError)
        co_return !transientOrderReadFailure(s.orderReadError);
    if (!s.order || s.order->orderId != orderId || !s.orderFresh)
        co_return false;
    const OrderProgress progress = s.order->progress();
    if (progress == OrderProgress::stopped || progress == OrderProgress::revoked)
        co_return true;
    if (s.order->delivery != DeliveryState::delivered || s.order->verification != VerificationState::verified)
        co_return false;
    co_await refreshWith(false, true);
    if (!self || !current())
        co_return true;
    if (!membershipVerified())
        co_return false;
    const std::optional<MembershipPurchaseOrder> &order = original().order;
    if (!order)
        co_return false;
    const QString &sourceState = order->sourceState;
    co_return sourceState == QLatin1String("current") || sourceState == QLatin1String("future")
        || sourceState == QLatin1String("expired") || sourceState == QLatin1String("revoked");
}

void MembershipPurchaseController::updateReadablePurchaseLegalVersions(const MembershipTextMap &versions)
{
    if (!current() || sameMembershipTextMap(versions, m_readableLegalVersions))
        return;
    m_readableLegalVersions = versions;
    clearConfirmation();
    if (m_platform != MembershipPlatform::ios || versions.isEmpty())
        return;
    if (!m_catalog && !m_refreshRun)
        return;
    if (!m_catalog || !sameMembershipTextMap(m_catalog->legalVersions, versions)) {
        m_catalogCurrent = false;
        m_pendingReadCatalog = true;
        fireAndForget(refreshWith(false, false, true), &ignorePurchaseFailure);
    }
}

quint64 MembershipPurchaseController::startMembershipObservation(std::function<bool()> isVisible)
{
    const quint64 token = ++m_lastObservationToken;
    m_observationToken = token;
    m_observationVisible = std::move(isVisible);
    scheduleTransition();
    schedulePaymentCountdown();
    return token;
}

void MembershipPurchaseController::stopMembershipObservation(std::optional<quint64> token)
{
    if (token && token != m_observationToken)
        return;
    m_observationToken.reset();
    m_observationVisible = {};
    if (m_transitionTimer)
        m_transitionTimer->stop();
    m_armedTransitionKey.reset();
    schedulePaymentCountdown();
}

std::optional<std::chrono::milliseconds> MembershipPurchaseController::untilTransition() const
{
    if (!m_membership || !m_membership->nextTransitionAt)
        return std::nullopt;
    const std::chrono::microseconds sinceRead = m_membershipReadAt ? m_clock->monotonic() - *m_membershipReadAt : 0us;
    const std::chrono::microseconds delay = (*m_membership->nextTransitionAt - m_membership->serverTime) - sinceRead;
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(delay), 0ms);
}

void MembershipPurchaseController::scheduleTransition()
{
    if (m_store)
        return;
    if (m_transitionTimer)
        m_transitionTimer->stop();
    m_armedTransitionKey.reset();
    if (!m_observationToken || !m_membership || !m_membership->nextTransitionAt)
        return;
    const QString key = membershipTransitionKey(*m_membership);
    if (key == m_reachedTransitionKey)
        return;
    if (!m_transitionTimer) {
        m_transitionTimer = m_clock->createTimer();
        connect(m_transitionTimer.get(), &ClockTimer::timeout, this, &MembershipPurchaseController::onTransitionTimer);
    }
    m_armedTransitionKey = key;
    // A farther transition than one timer holds is waited for in turns, each measured afresh from the read.
    m_transitionTimer->start(std::min(*untilTransition(), PurchaseCoordinator::kLongestTransitionWait), true);
}

void MembershipPurchaseController::onTransitionTimer()
{
    if (!current() || !m_armedTransitionKey)
        return;
    const std::optional<std::chrono::milliseconds> remaining = untilTransition();
    if (remaining && *remaining > 0ms) {
        m_transitionTimer->start(std::min(*remaining, PurchaseCoordinator::kLongestTransitionWait), true);
        return;
    }
    m_reachedTransitionKey = std::exchange(m_armedTransitionKey, std::nullopt);
    setMembershipVerified(false);
    m_purchaseMessage = QStringLiteral("会员时段已到变化时间，状态待同步");
    changed();
    if (!m_observationVisible || m_observationVisible())
        fireAndForget(refresh(), &ignorePurchaseFailure);
}

void MembershipPurchaseController::schedulePaymentCountdown()
{
    const std::optional<std::chrono::milliseconds> remaining = originalPaymentRemaining();
    const bool observed = m_observationToken || original().observedOrderId;
    if (!m_disposed && current() && observed && remaining && *remaining > 0ms) {
        if (!m_countdownTimer) {
            m_countdownTimer = m_clock->createTimer();
            connect(m_countdownTimer.get(), &ClockTimer::timeout, this, &MembershipPurchaseController::onCountdownTick);
        }
        if (!m_countdownTimer->isActive())
            m_countdownTimer->start(1s, false);
        return;
    }
    if (m_countdownTimer)
        m_countdownTimer->stop();
}

void MembershipPurchaseController::onCountdownTick()
{
    if (!current()) {
        m_countdownTimer->stop();
        return;
    }
    if ((m_observationVisible && m_observationVisible()) || orderObservationVisible())
        setState(state() + 1);
    if (m_coordinator->originalPaymentRemaining() == 0ms)
        m_countdownTimer->stop();
}
