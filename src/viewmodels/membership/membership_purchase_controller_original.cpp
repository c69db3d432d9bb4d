// The purchase controller's original purchase: its query, the transaction sync it starts and the read that sync
// repeats, and the reaction to transaction events and new legal revisions.
#include "viewmodels/membership/membership_purchase_controller_original.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "services/payment/purchase_orders_section.h"
#include "services/payment/purchase_store.h"
#include "stores/membership/current_user_membership_store.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_transaction_sync.h"

namespace {

// Follows the original purchase from its stored record to a membership that reflects it. A query
// recovers the record, refreshes, may check the subscription authority and then starts the
// transaction sync, which repeats the order read until that read answers true. A transaction event
// sets a pending flag in the shared context, and the next sync start consumes it, waiting first
// for an active run of the same order. The coroutines check the alive flag after an await before
// they touch members again, and take the private epoch or currency anew, since the account may
// have changed meanwhile.
void ignorePurchaseFailure(std::exception_ptr)
{
}

// A read of the order that failed for a while only: the sync reads again.
bool transientOrderReadFailure(const std::exception_ptr &error)
{
    // Connection failures and timeouts count as passing, and so does a server failure unless its
    // status is 401 or 429: a 500 is read again, a 401 is not. Other exceptions count as final.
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

MembershipPurchaseControllerOriginal::MembershipPurchaseControllerOriginal(MembershipPurchaseControllerContext &context)
    : m_context(context)
{
}

QCoro::Task<void> MembershipPurchaseControllerOriginal::queryOriginal()
{
    // While restore access is being recovered the caller gets a task that finishes at once,
    // without a query.
    if (m_context.restoreAccessRecovering)
        return []() -> QCoro::Task<void> { co_return; }();
    return queryOriginalWith();
}

// Works in order: recovery or a plain order read, a refresh, the authority check where it applies,
// then the sync. A failure in one step leaves through the task, and the later steps do not run.
QCoro::Task<void> MembershipPurchaseControllerOriginal::queryOriginalWith(
    bool checkPurchaseAuthority, std::function<bool()> isCurrent, bool readCatalog, bool readOnlyOriginal)
{
    const auto stillAsked = [&isCurrent] { return !isCurrent || isCurrent(); };
    if (!m_context.current() || !m_context.signedIn || !stillAsked())
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const qint64 epoch = m_context.privateEpoch();
    // A copy, so the order id passed to the read stays valid even if the original changes during
    // the await.
    const std::optional<PurchaseJournalRecord> record = m_context.original().record;
    // A read-only query skips recovery while the store is not ready for it, and for a pending
    // cancellation reads just the order instead of recovering.
    if (!(readOnlyOriginal && !m_context.coordinator->store().recoveryReady())) {
        if (readOnlyOriginal && record && record->stage == QLatin1String(PurchaseJournalStage::kCancellationPending)) {
            if (record->orderId)
                co_await m_context.coordinator->orders().refreshOrder(*record->orderId);
        } else {
            // The link is copied into the coroutine frame, so the callable outlives the await even
            // if this object is destroyed meanwhile. The other links are copied for the same
            // reason.
            const auto recoverOriginalLink = m_links.recoverOriginal;
            co_await recoverOriginalLink();
        }
        if (!self)
            co_return;
    }
    if (m_context.isCurrentPrivateEpoch(epoch) && stillAsked()) {
        // Decided before the refresh because the check also needs the catalog read; it is tested
        // again after each await, as the order may have moved on.
        const bool authorityCheck = checkPurchaseAuthority && readyOriginalForAuthorityCheck();
        const auto refreshWithLink = m_links.refreshWith;
        co_await refreshWithLink(false, true, readCatalog || authorityCheck);
        if (!self)
            co_return;
        if (m_context.isCurrentPrivateEpoch(epoch) && authorityCheck && readyOriginalForAuthorityCheck()) {
            const auto readPurchaseMembershipLink = m_links.readPurchaseMembership;
            (void)co_await readPurchaseMembershipLink();
            if (!self)
                co_return;
            if (m_context.isCurrentPrivateEpoch(epoch) && readyOriginalForAuthorityCheck()
                && m_context.availability().needsSubscriptionAuthority()) {
                const auto syncSubscriptionForPurchaseLink = m_links.syncSubscriptionForPurchase;
                (void)co_await syncSubscriptionForPurchaseLink(epoch);
                if (!self)
                    co_return;
            }
        }
    }
    if (m_context.isCurrentPrivateEpoch(epoch) && stillAsked())
        startOriginalSync(true);
}

bool MembershipPurchaseControllerOriginal::readyOriginalForAuthorityCheck() const
{
    if (!m_context.current() || !m_context.signedIn || m_context.platform != MembershipPlatform::ios)
        return false;
    const PurchaseSnapshot &s = m_context.original();
    if (!s.record || !s.record->unresolved() || purchasePayloadText(s.record->command.payload(), "kind", QStringLiteral("restore_apple")))
        return false;
    // The order must be freshly read and be the record's own; a record without an order id fails
    // the comparison too.
    if (s.phase != PurchaseFlowPhase::readyToLaunch || !s.orderFresh || !s.order || !s.order->canContinue
        || s.order->stage != QLatin1String("ready_to_launch") || s.record->orderId != s.order->orderId)
        return false;
    // A record already at launch_preparing qualifies only while the store holds a launch
    // authorization.
    return s.record->stage == QLatin1String("ready_to_launch")
        || (s.record->stage == QLatin1String("launch_preparing") && m_context.coordinator->store().hasLaunchAuthorization());
}

QCoro::Task<void> MembershipPurchaseControllerOriginal::refreshAfterTransaction()
{
    const PurchaseSnapshot &s = m_context.original();
    // Set before the refresh, so that a sync started during it already sees the event. A
    // restore_apple command does not ask for one.
    if (m_context.coordinator->store().hasUnresolved() && s.record
        && !purchasePayloadText(s.record->command.payload(), "kind", QStringLiteral("restore_apple")))
        m_context.originalSyncPending = true;
    ++m_context.purchaseReadGeneration;
    // A membership answer from before the transaction must not pass as verified while the refresh
    // runs.
    m_context.purchaseMembershipVerified = false;
    const AliveFlag self = m_context.alive.flag();
    std::exception_ptr failure;
    try {
        const auto refreshWithLink = m_links.refreshWith;
        co_await refreshWithLink(false, true, false);
    } catch (...) {
        // Held back so that the pending sync starts even when the refresh failed; the caller gets
        // the failure afterwards.
        failure = std::current_exception();
    }
    if (self && m_context.current() && m_context.originalSyncPending)
        startOriginalSync();
    if (failure)
        std::rethrow_exception(failure);
}

void MembershipPurchaseControllerOriginal::startOriginalSync(bool explicitStart)
{
    if (!m_context.transactionSync || !m_context.current())
        return;
    const PurchaseSnapshot &s = m_context.original();
    // A sync needs a record with an order id and no purchase step or query under way; later
    // changes of the purchase engine call this method again.
    if (s.running || s.querying || !s.record || !s.record->orderId)
        return;
    const QString orderId = *s.record->orderId;
    if (s.record->stage == QLatin1String("ready_to_launch"))
        return;
    const std::optional<OrderProgress> progress = s.order ? std::optional(s.order->progress()) : std::nullopt;
    if (progress == OrderProgress::stopped || progress == OrderProgress::revoked)
        return;
    // A terminal record is followed only if its order was delivered, as the membership may still
    // lag behind. With no order read, progress is empty and the sync does not start.
    if (s.record->stage == QLatin1String(PurchaseJournalStage::kTerminal) && progress != OrderProgress::delivered)
        return;
    if (s.order && s.order->orderId != orderId)
        return;
    // The active run may have begun before the event, so a fresh run is started once it ends. One
    // wait is enough for any number of events.
    if (m_context.originalSyncPending && m_context.transactionSync->hasActiveRunFor(orderId)) {
        if (m_originalSyncWait)
            return;
        const qint64 epoch = m_context.privateEpoch();
        const quint64 waitRun = ++m_originalSyncWaitRun;
        Completer<void> wait;
        // Stored before the task is launched, because the callback does nothing without it and
        // could run before the launch returns.
        m_originalSyncWait = wait;
        const AliveFlag self = m_context.alive.flag();
        fireAndForget(settleMembershipPurchaseRun(
            m_context.transactionSync->start(orderId), wait, [this, self, waitRun, epoch, orderId] {
                if (!self || m_originalSyncWaitRun != waitRun || !m_originalSyncWait)
                    return;
                // Cleared first, otherwise the restart below could take this finished wait for one
                // still open.
                m_originalSyncWait.reset();
                const std::optional<PurchaseJournalRecord> &now = m_context.original().record;
                if (m_context.isCurrentPrivateEpoch(epoch) && now && now->orderId == orderId)
                    startOriginalSync();
            }));
        return;
    }
    // The flag is consumed here and makes the start explicit: pending with explicitStart false
    // still passes true.
    const bool wasPending = std::exchange(m_context.originalSyncPending, false);
    fireAndForget(m_context.transactionSync->start(orderId, explicitStart || wasPending), &ignorePurchaseFailure);
}

// Answers true to end the repetition and false to have the order read again. It ends when the
// controller is gone, the read is denied, the failure is lasting or the order is stopped or
// revoked.
QCoro::Task<bool> MembershipPurchaseControllerOriginal::syncOriginalRead(
    QString orderId, std::function<bool()> isCurrent)
{
    {
        const PurchaseSnapshot &s = m_context.original();
        if (!m_context.current() || s.running || s.querying || !m_context.ownsOrderDisplay(orderId))
            co_return false;
    }
    const AliveFlag self = m_context.alive.flag();
    co_await m_context.coordinator->orders().refreshOrder(orderId);
    if (!self || !m_context.current())
        co_return true;
    if (isCurrent && !isCurrent())
        co_return false;
    // Taken anew after the await, since the order read changes the original.
    const PurchaseSnapshot &s = m_context.original();
    if (s.orderReadDenied)
        co_return true;
    if (s.orderReadError)
        co_return !transientOrderReadFailure(s.orderReadError);
    if (!s.order || s.order->orderId != orderId || !s.orderFresh)
        co_return false;
    const OrderProgress progress = s.order->progress();
    if (progress == OrderProgress::stopped || progress == OrderProgress::revoked)
        co_return true;
    // Both are required: a delivered order that is not yet verified is read again.
    if (s.order->delivery != DeliveryState::delivered || s.order->verification != VerificationState::verified)
        co_return false;
    const auto refreshWithLink = m_links.refreshWith;
    co_await refreshWithLink(false, true, false);
    if (!self || !m_context.current())
        co_return true;
    // Delivery alone does not finish the sync; the membership must be verified after the refresh
    // as well.
    if (!m_context.currentMembershipVerified())
        co_return false;
    const std::optional<MembershipPurchaseOrder> &order = m_context.original().order;
    if (!order)
        co_return false;
    // Only these four states end the sync. A delivered, verified order with "future" gives true;
    // any other text gives false, and the order is read again.
    const QString &sourceState = order->sourceState;
    co_return sourceState == QLatin1String("current") || sourceState == QLatin1String("future")
        || sourceState == QLatin1String("expired") || sourceState == QLatin1String("revoked");
}

void MembershipPurchaseControllerOriginal::updateReadablePurchaseLegalVersions(const MembershipTextMap &versions)
{
    if (!m_context.current() || sameMembershipTextMap(versions, m_context.readableLegalVersions))
        return;
    m_context.readableLegalVersions = versions;
    // A confirmation given under the earlier legal versions is dropped on every platform, before
    // the iOS-only catalog step.
    m_context.clearConfirmation();
    if (m_context.platform != MembershipPlatform::ios || versions.isEmpty())
        return;
    // With neither a catalog nor a refresh in flight there is nothing to bring up to date.
    if (!m_context.catalog && !m_links.refreshRun())
        return;
    if (!m_context.catalog || !sameMembershipTextMap(m_context.catalog->legalVersions, versions)) {
        m_context.catalogCurrent = false;
        // Requested before the refresh, so that one already in flight takes the catalog into its
        // next pass.
        m_links.requestCatalogRead();
        fireAndForget(m_links.refreshWith(false, false, true), &ignorePurchaseFailure);
    }
}
