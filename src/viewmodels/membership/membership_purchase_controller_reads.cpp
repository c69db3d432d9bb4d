// The purchase controller's reads of the membership and the catalog: the single-flight refresh with merged
// follow-ups, the eligibility read, the single-flight recovery of the original and the hiding of private state
// after a read denial.
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include "api/client/api_exception.h"
#include "api/membership/membership_access_denial.h"
#include "api/membership/membership_purchase_repository.h"
#include "async/fire_and_forget.h"
#include "services/payment/purchase_original_section.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/same_membership.h"
#include "utils/clock.h"
#include "viewmodels/common/screen_action_runner.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_context.h"
#include "viewmodels/membership/membership_transaction_sync.h"

namespace {

// Stands in for a read that is not needed, so that callers can await both cases alike.
QCoro::Task<void> purchaseControllerDone()
{
    co_return;
}

// Waits for the read and gives its failure, or none.
QCoro::Task<MembershipReadOutcome> purchaseReadFailure(QCoro::Task<void> reading)
{
    // Holding the exception as a value lets a read be started now and awaited later, without an
    // error escaping in between.
    MembershipReadOutcome outcome;
    try {
        co_await std::move(reading);
    } catch (...) {
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

} // namespace

MembershipPurchaseControllerReads::MembershipPurchaseControllerReads(
    MembershipPurchaseControllerContext &context, std::function<void()> onMembershipChanged)
    : m_context(context)
    , m_onMembershipChanged(std::move(onMembershipChanged))
{
}

MembershipPurchaseControllerReads::~MembershipPurchaseControllerReads() = default;

QCoro::Task<void> MembershipPurchaseControllerReads::refresh()
{
    return refreshWith(false, false, true);
}

QCoro::Task<void> MembershipPurchaseControllerReads::refreshForDisplay()
{
    // Reads the catalog only if none is held yet; refresh always asks for it.
    return refreshWith(false, false, !m_context.catalog.has_value());
}

QCoro::Task<void> MembershipPurchaseControllerReads::refreshForPurchase()
{
    if (!m_context.current() || !m_context.signedIn)
        co_return;
    const AliveFlag self = m_context.alive.flag();
    // QCoro tasks start at once, so both reads are under way before the first is awaited. A failed
    // refresh is held back until the eligibility read has ended and only then thrown on.
    auto refreshing = refreshWith(true, false, true);
    auto eligibility = readPurchaseMembership();
    std::exception_ptr failure;
    try {
        co_await std::move(refreshing);
    } catch (...) {
        failure = std::current_exception();
    }
    (void)co_await std::move(eligibility);
    if (failure)
        std::rethrow_exception(failure);
}

// Starts a run, or merges the request into the running one and returns the same future. Example:
// during a round with only a catalog read, a call with recover sets m_pendingRecover; the loop
// then runs a second round with recovery alone, and both callers wait until it ends.
QCoro::Task<void> MembershipPurchaseControllerReads::refreshWith(bool recover, bool afterEvent, bool readCatalog)
{
    if (!m_context.current() || !m_context.signedIn)
        return purchaseControllerDone();
    if (!m_refreshRun) {
        // The flags must be set before drainRefresh starts, since it takes them immediately.
        m_pendingAfterEvent = afterEvent;
        m_pendingRecover = recover;
        m_pendingReadCatalog = readCatalog;
        Completer<void> run;
        m_refreshRun = run;
        m_context.refreshing = true;
        // The future is taken first because the drain may finish at once and reset m_refreshRun.
        auto ended = run.future();
        fireAndForget(drainRefresh(m_context.alive.flag(), this, run));
        return ended;
    }
    if (afterEvent) {
        m_afterEventRequested = true;
        m_pendingAfterEvent = true;
    }
    // A round that already recovers covers a plain request. After an event it does not, as its
    // recovery may have begun before the event.
    if (recover && (afterEvent || !m_runningRecover))
        m_pendingRecover = true;
    if (readCatalog && !m_runningReadCatalog)
        m_pendingReadCatalog = true;
    if (afterEvent) {
        // If the store is reading at this moment, a further refresh is requested now and kept for
        // the follow-up round. Otherwise that round starts its own read.
        if (m_context.store && m_context.store->membership().reading()) {
            Completer<MembershipReadOutcome> joined;
            joined.completeFrom(purchaseReadFailure(m_context.store->refresh(true, true)));
            m_eventStoreRead = joined;
        } else {
            m_eventStoreRead.reset();
        }
    }
    return m_refreshRun->future();
}

// Repeats refreshOnce until no request is pending. It works through self and alive rather than as
// a plain member coroutine, because the object can vanish while a round is suspended.
QCoro::Task<void> MembershipPurchaseControllerReads::drainRefresh(
    AliveFlag alive, MembershipPurchaseControllerReads *self, Completer<void> run)
{
    std::exception_ptr failure;
    for (;;) {
        // Cleared before the round, so a value of true afterwards means that an event arrived
        // during it.
        self->m_afterEventRequested = false;
        // Taking and clearing in one step leaves the flags free for requests that arrive while
        // this round runs.
        const bool afterEvent = std::exchange(self->m_pendingAfterEvent, false);
        const bool readCatalog = std::exchange(self->m_pendingReadCatalog, false);
        const bool recover = std::exchange(self->m_pendingRecover, false);
        self->m_runningReadCatalog = readCatalog;
        self->m_runningRecover = recover;
        try {
            co_await self->refreshOnce(afterEvent, readCatalog, recover);
        } catch (...) {
            failure = std::current_exception();
        }
        // From here self may no longer be touched. The run is still completed, or its waiters
        // would hang.
        if (!alive) {
            run.complete();
            co_return;
        }
        const bool more = self->m_afterEventRequested || self->m_pendingReadCatalog || self->m_pendingRecover;
        // A failure, disposal or changed scope ends the run even if requests are pending; these
        // are dropped below.
        if (failure || self->m_context.disposed || !self->m_context.currentScope
            || self->m_context.currentScope() != self->m_context.scope || !more)
            break;
    }
    self->m_afterEventRequested = false;
    self->m_pendingRecover = false;
    self->m_pendingReadCatalog = false;
    self->m_runningRecover = false;
    self->m_runningReadCatalog = false;
    // The run is reset before it is completed, so a waiter that resumes and refreshes again starts
    // a new run and does not join a finished one.
    self->m_refreshRun.reset();
    self->m_context.refreshing = false;
    self->m_context.changed();
    if (failure)
        run.fail(failure);
    else
        run.complete();
}

QCoro::Task<void> MembershipPurchaseControllerReads::refreshOnce(bool afterEvent, bool readCatalog, bool recover)
{
    const AliveFlag self = m_context.alive.flag();
    // Raising the generation makes answers of earlier reads outdated; both passes compare against
    // this number before they store anything.
    const qint64 generation = ++m_context.readGeneration;
    const int recoverCount = m_recoverCount;
    m_context.purchaseMessage.reset();
    if (!m_context.store)
        m_context.setMembershipVerified(false);
    m_context.changed();
    // Both passes are started before the first is awaited, so they overlap.
    auto catalogRead = readCatalog ? readCatalogPass(generation) : purchaseControllerDone();
    auto membershipRead = readMembershipPass(generation, afterEvent, readCatalog);
    co_await std::move(catalogRead);
    co_await std::move(membershipRead);
    // The count shows whether another caller began a recovery meanwhile: 3 before the reads and 4
    // after them means that this round skips its own.
    if (!self || !recover || !m_context.current() || m_recoverCount != recoverCount)
        co_return;
    // After a denied membership read the private state is hidden, and a recovery could bring it
    // back.
    if (isMembershipAccessDenial(m_context.membershipError))
        co_return;
    co_await recoverOriginal();
}

QCoro::Task<void> MembershipPurchaseControllerReads::readCatalogPass(qint64 generation)
{
    const AliveFlag self = m_context.alive.flag();
    // A copy, because the listener can replace the readable versions while the catalog loads. On
    // iOS an answer requested with other versions is then discarded.
    const MembershipTextMap kept = m_context.readableLegalVersions;
    const bool ios = m_context.platform == MembershipPlatform::ios;
    std::optional<MembershipTextMap> sent;
    if (ios && !kept.isEmpty())
        sent = kept;
    const auto stillCurrent = [&] {
        // The alive flag comes first: if the object is gone, the rest must not be evaluated.
        return self && m_context.current() && m_context.readGeneration == generation
            && (!ios || sameMembershipTextMap(m_context.readableLegalVersions, kept));
    };
    std::optional<PurchaseCatalog> read;
    std::exception_ptr failure;
    try {
        auto reading = m_context.repository->loadCatalog(sent);
        read = co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!stillCurrent())
        co_return;
    if (failure) {
        // The old catalog stays for display but is no longer current, which closes gates such as
        // canReviewOriginal.
        m_context.catalogCurrent = false;
        m_context.catalogError = failure;
        m_context.clearConfirmation();
        co_return;
    }
    // Compared before the new catalog replaces the old one. The first catalog counts as changed.
    const bool legalChanged
        = !m_context.catalog || !sameMembershipTextMap(m_context.catalog->legalVersions, read->legalVersions);
    // A confirmation survives only if it matches the new catalog, and the checks below can still
    // drop it.
    if (m_context.checkoutConfirmation) {
        if (checkoutCatalogMatches(*m_context.checkoutConfirmation, read))
            m_context.checkoutConfirmation->catalogConfirmed = true;
        else
            m_context.clearConfirmation();
    }
    m_context.catalog = std::move(read);
    m_context.catalogCurrent = true;
    m_context.catalogError = nullptr;
    if (legalChanged) {
        m_context.clearConfirmation();
    } else if (m_context.quote) {
        // The plan is looked up after the catalog was replaced, so a plan that has vanished or is
        // no longer sellable also ends the confirmation.
        const std::optional<MembershipPlan> plan = m_context.availability().selectedPlan();
        if (!m_context.availability().quoteMatchesCatalog() || !m_context.catalog->salesEnabled || !plan || !plan->sellable)
            m_context.clearConfirmation();
    }
}

// Reads the membership through the shared store if there is one, otherwise directly from the
// repository. Either way an answer changes state only while the controller is current and the
// generation unchanged.
QCoro::Task<void> MembershipPurchaseControllerReads::readMembershipPass(
    qint64 generation, bool afterEvent, bool readCatalog)
{
    if (!m_context.current() || m_context.readGeneration != generation)
        co_return;
    const AliveFlag self = m_context.alive.flag();
    const std::shared_ptr<const MembershipStatus> previous = m_context.currentMembership();
    m_context.membershipReadRunning = true;
    m_context.changed();
    std::exception_ptr failure;
    if (m_context.store) {
        const std::shared_ptr<CurrentUserMembershipStore> store = m_context.store;
        if (afterEvent && m_eventStoreRead) {
            // Taken out of the member, so a joined read serves one round only.
            auto joined = std::exchange(m_eventStoreRead, std::nullopt)->future();
            const std::exception_ptr joinedFailure = (co_await std::move(joined)).failure;
            // An error of the joined read counts only if the store has no valid membership by now;
            // another read may have succeeded since.
            if (joinedFailure && !store->membership().valid())
                failure = joinedFailure;
        } else {
            // The first argument is false only for a round without catalog and event when a
            // membership is already known, as in refreshForDisplay with both at hand.
            auto reading = purchaseReadFailure(store->refresh(readCatalog || afterEvent || !previous, afterEvent));
            failure = (co_await std::move(reading)).failure;
        }
    } else {
        m_context.setMembershipVerified(false);
        // Taken before the request, so the status is never considered newer than it is.
        const std::chrono::microseconds startedAt = m_context.clock->monotonic();
        try {
            auto reading = m_context.repository->loadMembership();
            MembershipStatus read = co_await std::move(reading);
            // If an event arrived during the read, the answer may predate it. It is dropped here
            // and the follow-up round reads again.
            if (self && m_context.current() && m_context.readGeneration == generation && !m_afterEventRequested) {
                m_context.membership = std::make_shared<const MembershipStatus>(std::move(read));
                m_context.membershipReadAt = startedAt;
                // A status with the same key as the transition already reached is stored but not
                // verified, since it does not yet show what follows that transition.
                m_context.membershipVerified
                    = m_context.reachedTransitionKey != membershipTransitionKey(*m_context.membership);
                m_links.scheduleTransition();
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    if (m_context.current() && m_context.readGeneration == generation) {
        if (!failure) {
            m_context.membershipError = nullptr;
            const std::shared_ptr<const MembershipStatus> now = m_context.currentMembership();
            // If either side is missing this counts as a change, so the first membership is
            // reported too.
            if (!(previous && now && sameMembership(*previous, *now)) && m_onMembershipChanged)
                m_onMembershipChanged();
        } else {
            m_context.setMembershipVerified(false);
            m_context.membershipError = failure;
            if (isMembershipAccessDenial(failure)) {
                m_context.clearConfirmation();
                hideMembershipPrivateState();
            }
        }
    }
    // Outside the generation check, so the running mark is also removed after an outdated answer.
    m_context.membershipReadRunning = false;
    m_context.changed();
}

// For a controller with a shared store, whose state it takes over. A failed read that is not a
// denial changes no error here.
void MembershipPurchaseControllerReads::sharedMembershipChanged()
{
    if (!m_context.current())
        return;
    MembershipRefreshTask<MembershipStatus> &task = m_context.store->membership();
    if (task.valid() && !task.error()) {
        m_context.membershipError = nullptr;
    } else if (m_context.store->readDenied()) {
        m_context.membershipError = task.error();
        m_context.clearConfirmation();
        hideMembershipPrivateState();
    }
    m_context.changed();
}

void MembershipPurchaseControllerReads::hideMembershipPrivateState()
{
    // Steps below can lead back here through notifications; the flag stops a second pass.
    if (m_hidingPrivateState)
        return;
    m_hidingPrivateState = true;
    // Invalidates membership and catalog reads in flight, so that a late answer cannot restore
    // what is being hidden.
    ++m_context.readGeneration;
    m_context.clearPurchaseMembership();
    m_context.setMembershipAbsent();
    m_context.setMembershipVerified(false);
    if (m_context.transactionSync)
        m_context.transactionSync->stop();
    m_context.hidePrivateState();
    m_hidingPrivateState = false;
}

// Callers that arrive during an eligibility read share it and its answer.
QCoro::Task<bool> MembershipPurchaseControllerReads::readPurchaseMembership()
{
    if (!m_context.current() || !m_context.signedIn)
        co_return false;
    if (!m_purchaseMembershipRead) {
        Completer<bool> read;
        m_purchaseMembershipRead = read;
        // The number lets the settling step recognise its own run and leave a later one alone.
        const quint64 run = ++m_purchaseMembershipReadRun;
        fireAndForget(settlePurchaseMembershipRead(m_context.alive.flag(), this, loadPurchaseMembership(), read, run));
    }
    auto waiting = m_purchaseMembershipRead->future();
    co_return co_await std::move(waiting);
}

QCoro::Task<void> MembershipPurchaseControllerReads::settlePurchaseMembershipRead(AliveFlag alive,
    MembershipPurchaseControllerReads *self, QCoro::Task<bool> loading, Completer<bool> read, quint64 run)
{
    bool answer = false;
    std::exception_ptr failure;
    try {
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // The slot is freed before the waiters resume, so one that asks again gets a new read.
    if (alive && self->m_purchaseMembershipReadRun == run)
        self->m_purchaseMembershipRead.reset();
    if (failure)
        read.fail(failure);
    else
        read.complete(answer);
}

QCoro::Task<bool> MembershipPurchaseControllerReads::loadPurchaseMembership()
{
    const AliveFlag self = m_context.alive.flag();
    // Two guards are noted before the wait: the generation detects a newer eligibility read, the
    // epoch a change of the private state. If either differs afterwards, the answer is dropped and
    // the result is false.
    const qint64 generation = ++m_context.purchaseReadGeneration;
    const qint64 epoch = m_context.privateEpoch();
    // Verification is withdrawn for the length of the read, which closes canReviewOriginal; the
    // earlier status itself stays.
    m_context.purchaseMembershipVerified = false;
    m_context.purchaseMembershipError = nullptr;
    m_context.changed();
    std::exception_ptr failure;
    try {
        auto reading = m_context.repository->loadMembership();
        MembershipStatus read = co_await std::move(reading);
        if (!self)
            co_return false;
        if (m_context.isCurrentPrivateEpoch(epoch) && m_context.purchaseReadGeneration == generation) {
            m_context.purchaseMembership = std::make_shared<const MembershipStatus>(std::move(read));
            m_context.purchaseMembershipVerified = true;
            m_context.changed();
            co_return true;
        }
        m_context.changed();
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (m_context.isCurrentPrivateEpoch(epoch) && m_context.purchaseReadGeneration == generation) {
        // Traced before the confirmation is cleared, since the condition depends on it.
        if (m_context.checkoutConfirmation)
            traceMembershipCheckoutStage(m_context.original(), QStringLiteral("eligibility_failed"), failure);
        m_context.clearConfirmation();
        m_context.purchaseMembershipError = failure;
        m_context.purchaseMessage = ScreenActionRunner::messageOf(failure, QStringLiteral("购买资格暂时无法核实，请重试"));
        if (isMembershipAccessDenial(failure)) {
            if (m_context.store)
                m_context.store->deny(failure);
            // The epoch is tested again because it may have moved during the call to deny.
            if (m_context.isCurrentPrivateEpoch(epoch))
                hideMembershipPrivateState();
            // Set once more after the hiding, so that the denial remains as the error even if the
            // clearing removed it.
            m_context.purchaseMembershipError = failure;
        }
    }
    m_context.changed();
    co_return false;
}

// Starts one recovery at a time and lets later callers wait for it. The raised count also tells
// refreshOnce that a recovery has begun since its reads started.
QCoro::Task<void> MembershipPurchaseControllerReads::recoverOriginal()
{
    if (!m_recoverRun) {
        ++m_recoverCount;
        Completer<void> run;
        m_recoverRun = run;
        const AliveFlag alive = m_context.alive.flag();
        const int count = m_recoverCount;
        // The callback frees the slot only if the object lives and the count is still its own, so
        // an old run cannot reset a newer one.
        fireAndForget(settleMembershipPurchaseRun(m_context.coordinator->original().recover(), run, [this, alive, count] {
            if (alive && m_recoverCount == count)
                m_recoverRun.reset();
        }));
        if (run.isCompleted() && m_recoverCount == count)
            m_recoverRun.reset();
        // Uses the local run, because m_recoverRun may already be empty after a recovery that
        // ended at once.
        return run.future();
    }
    return m_recoverRun->future();
}
