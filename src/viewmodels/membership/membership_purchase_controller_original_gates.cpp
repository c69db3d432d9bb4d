// The purchase controller's gates of the original order: review, continuation, retry, payment check, adoption and
// the states of its delivery. Computed anew on every call.
#include "viewmodels/membership/membership_purchase_controller.h"

#include "services/payment/purchase_channel.h"
#include "stores/membership/current_user_membership_store.h"

bool purchasePayloadText(const Json &payload, const char *key, const QString &expected)
{
    if (!payload.is_object())
        return false;
    const auto found = payload.find(key);
    return found != payload.end() && found->is_string() && QString::fromStdString(found->get<std::string>()) == expected;
}

namespace {

bool purchasePayloadLegalVersions(const Json &payload, const MembershipTextMap &expected)
{
    if (!payload.is_object())
        return false;
    const auto found = payload.find("legal_versions");
    if (found == payload.end() || !found->is_object())
        return false;
    MembershipTextMap read;
    for (auto it = found->begin(); it != found->end(); ++it) {
        if (!it.value().is_string())
            return false;
        read.append({ QString::fromStdString(it.key()), QString::fromStdString(it.value().get<std::string>()) });
    }
    return sameMembershipTextMap(read, expected);
}

} // namespace

bool MembershipPurchaseController::hasPendingApplePurchase() const
{
    return m_platform == MembershipPlatform::ios && hasApplePendingRequest();
}

bool MembershipPurchaseController::cancellationNeedsSynchronization() const
{
    return hasKnownCancellation();
}

bool MembershipPurchaseController::canRetryOriginal() const
{
    return !busy() && coordinatorCanRetryOriginal();
}

bool MembershipPurchaseController::canStartNewPurchaseAfterClosed() const
{
    const PurchaseCoordinatorState &s = original();
    return current() && s.orderFresh && s.order && s.order->purchaseState() == MembershipOrderState::closedUnpaid
        && !m_coordinator->hasUnresolved() && canCheckPurchase() && canQuote();
}

bool MembershipPurchaseController::originalConfirmationMatches() const
{
    const std::optional<MembershipPurchaseOrder> &order = original().order;
    if (!order || !order->confirmationPrice || !m_catalog)
        return false;
    if (order->confirmationCatalogRevision != m_catalog->catalogRevision || order->confirmationLegalVersions.isEmpty()
        || !sameMembershipTextMap(order->confirmationLegalVersions, m_catalog->legalVersions))
        return false;
    for (const MembershipPlan &plan : m_catalog->plans) {
        if (plan.code == order->productId && plan.sellable && plan.price && plan.price->minorUnits > 0
            && *plan.price == *order->confirmationPrice)
            return true;
    }
    return false;
}

bool MembershipPurchaseController::canReviewOriginal() const
{
    const PurchaseCoordinatorState &s = original();
    const bool ios = m_platform == MembershipPlatform::ios;
    if (!m_signedIn || !m_coordinator->recoveryReady() || !m_purchaseMembership || !m_purchaseMembership->purchaseEligible
        || busy() || !s.orderFresh || !s.order)
        return false;
    const MembershipPurchaseOrder &order = *s.order;
    if (!canSelectChannel(order.channel) || (ios && order.kind != OrderKind::paidPurchase) || !m_catalogCurrent
        || !m_catalog || !m_catalog->salesEnabled || !hasReadablePurchaseTerms()
        || !m_coordinator->adapter().supportsPurchase())
        return false;
    if (!order.canContinue || order.stage != QLatin1String("ready_to_launch") || originalPaymentWindowExpired())
        return false;
    if (!current() || !m_purchaseMembershipVerified || !m_purchaseMembership->futureIntervals.isEmpty()
        || (ios && m_purchaseMembership->activeNow) || !originalConfirmationMatches())
        return false;
    if (!s.record)
        return false;
    const Json &payload = s.record->command.payload();
    if (!purchasePayloadText(payload, "product_id", order.productId)
        || !purchasePayloadText(payload, "catalog_revision", m_catalog->catalogRevision)
        || !purchasePayloadLegalVersions(payload, m_catalog->legalVersions))
        return false;
    return s.record->stage == QLatin1String("ready_to_launch") || hasLaunchAuthorization();
}

bool MembershipPurchaseController::canContinueOriginal() const
{
    return canReviewOriginal() && m_agreementsAccepted;
}

bool MembershipPurchaseController::canCheckPaymentResult() const
{
    return current() && m_signedIn && m_platform == MembershipPlatform::ios && !busy() && !m_refreshing
        && !hasPendingRestore() && m_coordinator->hasUnresolved();
}

bool MembershipPurchaseController::canAdoptOriginalOrder(const MembershipPurchaseOrder &order) const
{
    return current() && m_signedIn && m_platform == MembershipPlatform::ios && !busy() && !m_refreshing
        && coordinatorCanAdoptOriginalOrder(order);
}

bool MembershipPurchaseController::purchaseAssociationUnconfirmed() const
{
    return hasUnconfirmedPurchaseDelivery();
}

bool MembershipPurchaseController::purchaseAssociationRejected() const
{
    return hasUnmatchedPurchaseDelivery();
}

bool MembershipPurchaseController::purchaseRecordNeedsReview() const
{
    const PurchaseCoordinatorState &s = original();
    return hasConfirmedPurchaseDelivery()
        && (!s.orderFresh || !s.order || s.order->purchaseState() != MembershipOrderState::succeeded);
}

bool MembershipPurchaseController::hasConfirmedActivePurchase() const
{
    const PurchaseCoordinatorState &s = original();
    if (!current() || !s.orderFresh || !s.order || s.order->progress() != OrderProgress::delivered
        || s.order->sourceActive != true || !membershipVerified())
        return false;
    const std::shared_ptr<const MembershipStatus> status = membership();
    if (!status || !status->activeNow || !m_purchaseDisplayEnvironment
        || m_purchaseDisplayEnvironment != status->displayEnvironment)
        return false;
    return s.record && m_purchaseOperationId == s.record->command.operationId();
}
