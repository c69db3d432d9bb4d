// The sections of the purchase controller know only its store; whatever one of them needs of another runs through
// here, so that the order of the controller's steps is written in one place: a read sets the membership transition
// timer, which asks for a refresh when it is reached; the checkout waits for the reads; the original recovers,
// refreshes, reads eligibility and synchronises the subscription through the reads and the checkout; the actions
// pass the checkout's preflight, the reads and the original's re-read after a transaction; a restore re-reads through
// the reads and the original; every change publishes the snapshot and keeps the payment countdown; every change of
// the purchase engine forgets a stale purchase state, clears a resolved action message, publishes and starts the
// original's transaction sync, in that order.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "async/fire_and_forget.h"
#include "viewmodels/membership/membership_purchase_controller_actions.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_observation.h"
#include "viewmodels/membership/membership_purchase_controller_original.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"
#include "viewmodels/membership/membership_purchase_controller_restore.h"

namespace {

void ignoreTransitionRefreshFailure(std::exception_ptr) { }

} // namespace

void MembershipPurchaseController::linkSections()
{
    MembershipPurchaseControllerObservation &observation = *m_observation;
    MembershipPurchaseControllerReads &reads = *m_reads;
    MembershipPurchaseControllerCheckout &checkout = *m_checkout;
    MembershipPurchaseControllerOriginal &original = *m_original;

    MembershipPurchaseControllerObservation::Links observed;
    observed.raiseState = [this] { setState(m_context->snapshot()); };
    observed.transitionReached = [&reads] { fireAndForget(reads.refresh(), &ignoreTransitionRefreshFailure); };
    observation.setLinks(std::move(observed));

    MembershipPurchaseControllerReads::Links read;
    read.scheduleTransition = [&observation] { observation.scheduleTransition(); };
    reads.setLinks(std::move(read));

    MembershipPurchaseControllerCheckout::Links checking;
    checking.refreshForPurchase = [&reads] { return reads.refreshForPurchase(); };
    checking.purchaseMembershipRead = [&reads] { return reads.purchaseMembershipRead(); };
    checking.refreshRun = [&reads] { return reads.refreshRun(); };
    checkout.setLinks(std::move(checking));

    MembershipPurchaseControllerOriginal::Links held;
    held.recoverOriginal = [&reads] { return reads.recoverOriginal(); };
    held.refreshWith = [&reads](bool recover, bool afterEvent, bool readCatalog) {
        return reads.refreshWith(recover, afterEvent, readCatalog);
    };
    held.readPurchaseMembership = [&reads] { return reads.readPurchaseMembership(); };
    held.refreshRun = [&reads] { return reads.refreshRun(); };
    held.requestCatalogRead = [&reads] { reads.requestCatalogRead(); };
    held.syncSubscriptionForPurchase = [&checkout](qint64 epoch) { return checkout.syncSubscriptionForPurchase(epoch); };
    original.setLinks(std::move(held));

    MembershipPurchaseControllerActions::Links acting;
    acting.schedulePaymentCountdown = [&observation] { observation.schedulePaymentCountdown(); };
    acting.readPurchaseMembership = [&reads] { return reads.readPurchaseMembership(); };
    acting.recoverOriginal = [&reads] { return reads.recoverOriginal(); };
    acting.refresh = [&reads] { return reads.refresh(); };
    acting.refreshForPurchase = [&reads] { return reads.refreshForPurchase(); };
    acting.prepareNewPurchase = [&checkout] { return checkout.prepareNewPurchase(); };
    acting.refreshAfterTransaction = [&original] { return original.refreshAfterTransaction(); };
    m_actions->setLinks(std::move(acting));

    MembershipPurchaseControllerRestore::Links restoring;
    restoring.refreshWith = [&reads](bool recover, bool afterEvent, bool readCatalog) {
        return reads.refreshWith(recover, afterEvent, readCatalog);
    };
    restoring.queryOriginalWith = [&original](bool checkPurchaseAuthority, std::function<bool()> isCurrent,
                                      bool readCatalog, bool readOnlyOriginal) {
        return original.queryOriginalWith(checkPurchaseAuthority, std::move(isCurrent), readCatalog, readOnlyOriginal);
    };
    m_restore->setLinks(std::move(restoring));
}

void MembershipPurchaseController::changed()
{
    if (!m_context->current())
        return;
    m_observation->schedulePaymentCountdown();
    setState(m_context->snapshot());
}

void MembershipPurchaseController::coordinatorChanged()
{
    if (m_context->privateEpoch() != m_seenPrivateEpoch) {
        m_seenPrivateEpoch = m_context->privateEpoch();
        m_context->forgetPurchaseState();
    }
    m_actions->clearResolvedPurchaseActionMessage();
    changed();
    m_original->startOriginalSync();
}
