// The purchase controller's gates of the original order: review, continuation, retry, payment check, adoption and
// the states of its delivery. Computed anew on every call.
#include "viewmodels/membership/membership_purchase_controller_availability.h"

#include "services/payment/purchase_channel.h"
#include "stores/membership/current_user_membership_store.h"
#include "utils/json_read.h"

namespace {

// Compares the legal versions sent with a purchase command with an expected map. A missing entry,
// one that is not an object, or a single value that is not a string gives false, so a damaged
// payload is never matched on its readable part.
bool purchasePayloadLegalVersions(const Json &payload, const MembershipTextMap &expected)
{
    const Json *found = JsonRead::findPresent(payload, "legal_versions");
    if (!found || !found->is_object())
        return false;
    MembershipTextMap read;
    for (auto it = found->begin(); it != found->end(); ++it) {
        const std::optional<QString> version = JsonRead::stringOrNone(it.value());
        if (!version)
            return false;
        read.append({ JsonRead::fromStd(it.key()), *version });
    }
    return sameMembershipTextMap(read, expected);
}

} // namespace

bool MembershipPurchaseControllerAvailability::hasPendingApplePurchase() const
{
    return m_context.platform == MembershipPlatform::ios && m_context.coordinator->store().hasApplePendingRequest();
}

bool MembershipPurchaseControllerAvailability::cancellationNeedsSynchronization() const
{
    return m_context.coordinator->store().hasKnownCancellation();
}

// A purchase already under way blocks the retry; beyond that the coordinator's store decides.
bool MembershipPurchaseControllerAvailability::canRetryOriginal() const
{
    return !busy() && m_context.coordinator->store().canRetryOriginal();
}

// The closed order must come from a fresh read and the store must hold nothing unresolved, so an
// old order cannot open the way to a second purchase.
bool MembershipPurchaseControllerAvailability::canStartNewPurchaseAfterClosed() const
{
    const PurchaseSnapshot &s = m_context.original();
    return m_context.current() && s.orderFresh && s.order
        && s.order->purchaseState() == MembershipOrderState::closedUnpaid && !m_context.coordinator->store().hasUnresolved()
        && canCheckPurchase() && canQuote();
}

// Checks that what the buyer confirmed for the order is still on offer: same catalog revision,
// same legal versions, same price. With a confirmation price of 1800 minor units and a plan that
// now costs 2000, no plan matches and the answer is false.
bool MembershipPurchaseControllerAvailability::originalConfirmationMatches() const
{
    const std::optional<MembershipPurchaseOrder> &order = m_context.original().order;
    if (!order || !order->confirmationPrice || !m_context.catalog)
        return false;
    // An order without confirmed legal versions is refused even when the catalog has none either.
    if (order->confirmationCatalogRevision != m_context.catalog->catalogRevision
        || order->confirmationLegalVersions.isEmpty()
        || !sameMembershipTextMap(order->confirmationLegalVersions, m_context.catalog->legalVersions))
        return false;
    for (const MembershipPlan &plan : m_context.catalog->plans) {
        // The price is compared as a whole, not by its minor units alone. A plan with the right
        // code that fails here does not end the search.
        if (plan.code == order->productId && plan.sellable && plan.price && plan.price->minorUnits > 0
            && *plan.price == *order->confirmationPrice)
            return true;
    }
    return false;
}

// The gates run from session and order to channel and catalog, then to membership and the recorded
// command, and the first that fails ends the check. canContinueOriginal adds only the accepted
// agreements, so a new condition placed here holds for both.
bool MembershipPurchaseControllerAvailability::canReviewOriginal() const
{
    const PurchaseSnapshot &s = m_context.original();
    const bool ios = m_context.platform == MembershipPlatform::ios;
    if (!m_context.signedIn || !m_context.coordinator->store().recoveryReady() || !m_context.purchaseMembership
        || !m_context.purchaseMembership->purchaseEligible || busy() || !s.orderFresh || !s.order)
        return false;
    const MembershipPurchaseOrder &order = *s.order;
    // On iOS only an order of the paid purchase kind can be reviewed; other platforms accept each
    // kind whose channel can be selected.
    if (!canSelectChannel(order.channel) || (ios && order.kind != OrderKind::paidPurchase) || !m_context.catalogCurrent
        || !m_context.catalog || !m_context.catalog->salesEnabled || !hasReadablePurchaseTerms()
        || !m_context.coordinator->adapter().supportsPurchase())
        return false;
    if (!order.canContinue || order.stage != QLatin1String("ready_to_launch") || originalPaymentWindowExpired())
        return false;
    // Any future interval blocks the review on every platform, while a membership active now
    // blocks it on iOS only.
    if (!m_context.current() || !m_context.purchaseMembershipVerified
        || !m_context.purchaseMembership->futureIntervals.isEmpty() || (ios && m_context.purchaseMembership->activeNow)
        || !originalConfirmationMatches())
        return false;
    if (!s.record)
        return false;
    // The order alone is not enough: the command recorded on this device must name the same
    // product, catalog revision and legal versions.
    const Json &payload = s.record->command.payload();
    if (!purchasePayloadText(payload, "product_id", order.productId)
        || !purchasePayloadText(payload, "catalog_revision", m_context.catalog->catalogRevision)
        || !purchasePayloadLegalVersions(payload, m_context.catalog->legalVersions))
        return false;
    // The record may stand at another stage than the order as long as the store holds a launch
    // authorization.
    return s.record->stage == QLatin1String("ready_to_launch") || m_context.coordinator->store().hasLaunchAuthorization();
}

bool MembershipPurchaseControllerAvailability::canContinueOriginal() const
{
    return canReviewOriginal() && m_context.agreementsAccepted;
}

bool MembershipPurchaseControllerAvailability::canCheckPaymentResult() const
{
    return m_context.current() && m_context.signedIn && m_context.platform == MembershipPlatform::ios && !busy()
        && !m_context.refreshing && !hasPendingRestore() && m_context.coordinator->store().hasUnresolved();
}

bool MembershipPurchaseControllerAvailability::canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    return m_context.current() && m_context.signedIn && m_context.platform == MembershipPlatform::ios && !busy()
        && !m_context.refreshing && m_context.coordinator->store().canAdoptOriginalOrder(order);
}

bool MembershipPurchaseControllerAvailability::purchaseAssociationUnconfirmed() const
{
    return m_context.coordinator->store().hasUnconfirmedPurchaseDelivery();
}

bool MembershipPurchaseControllerAvailability::purchaseAssociationRejected() const
{
    return m_context.coordinator->store().hasUnmatchedPurchaseDelivery();
}

// True when the store has a confirmed delivery but no fresh order shows it as succeeded; a stale
// or missing order counts as unproven.
bool MembershipPurchaseControllerAvailability::purchaseRecordNeedsReview() const
{
    const PurchaseSnapshot &s = m_context.original();
    return m_context.coordinator->store().hasConfirmedPurchaseDelivery()
        && (!s.orderFresh || !s.order || s.order->purchaseState() != MembershipOrderState::succeeded);
}

// Joins three proofs: a fresh delivered order with an active source, a verified membership that is
// active now, and a record that belongs to the purchase of this controller.
bool MembershipPurchaseControllerAvailability::hasConfirmedActivePurchase() const
{
    const PurchaseSnapshot &s = m_context.original();
    if (!m_context.current() || !s.orderFresh || !s.order || s.order->progress() != OrderProgress::delivered
        || s.order->sourceActive != true || !m_context.currentMembershipVerified())
        return false;
    const std::shared_ptr<const MembershipStatus> status = m_context.currentMembership();
    // An unset environment fails on its own before the comparison, so a missing value cannot pass
    // as a match.
    if (!status || !status->activeNow || !m_context.purchaseDisplayEnvironment
        || m_context.purchaseDisplayEnvironment != status->displayEnvironment)
        return false;
    // The operation id ties the result to this purchase; an active membership from another
    // operation gives false.
    return s.record && m_context.purchaseOperationId == s.record->command.operationId();
}
