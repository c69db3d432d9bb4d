#include "api/membership/membership_purchase_order.h"

#include "api/membership/membership_status.h"
#include "utils/json_read.h"

#include <QHashFunctions>

namespace mpr = MembershipPurchaseRead;


PaymentScope PaymentScope::make(PaymentEnvironment environment, const QString &applicationId, const QString &accountId)
{
    mpr::requireText(applicationId, "applicationId");
    mpr::requireText(accountId, "accountId");
    return { environment, applicationId, accountId };
}

size_t qHash(const PaymentScope &scope, size_t seed)
{
    return qHashMulti(seed, int(scope.environment), scope.applicationId, scope.accountId);
}

OrderReadModel OrderReadModel::make(PaymentScope scope, const QString &orderId, OrderKind kind, PaymentChannel channel,
    VerificationState verification, DeliveryState delivery, RefundState refund, std::optional<MembershipMoney> amount)
{
    mpr::requireText(orderId, "orderId");
    const bool verified = verification == VerificationState::verified;
    const bool trial = kind == OrderKind::freeTrial;
    if (amount && amount->minorUnits == 0 && !(trial && verified))
        mpr::argumentError("Zero amount requires an explicitly verified trial");
    if (trial && channel != PaymentChannel::appleIap)
        mpr::argumentError("A free trial is only defined for Apple IAP");
    if (!verified) {
        if (delivery != DeliveryState::notStarted || refund != RefundState::none)
            mpr::argumentError("Delivery/refund requires verified evidence");
    } else {
        if (!amount || (trial ? amount->minorUnits != 0 : amount->minorUnits <= 0))
            mpr::argumentError("Verified amount must match the order kind");
        if (trial && (refund == RefundState::partial || refund == RefundState::refunded))
            mpr::argumentError("A monetary refund requires a paid order");
    }
    return { std::move(scope), orderId, kind, channel, verification, delivery, refund, amount };
}

OrderProgress OrderReadModel::progress() const
{
    switch (verification) {
    case VerificationState::unknown:
        return OrderProgress::paymentUnknown;
    case VerificationState::closed:
    case VerificationState::failed:
        return OrderProgress::stopped;
    case VerificationState::unverified:
    case VerificationState::pending:
        return OrderProgress::awaitingPayment;
    case VerificationState::verified:
        break;
    }
    if (refund == RefundState::refunded || refund == RefundState::revoked)
        return OrderProgress::revoked;
    if (delivery == DeliveryState::quarantined)
        return OrderProgress::quarantined;
    if (delivery == DeliveryState::delivered)
        return OrderProgress::delivered;
    return kind == OrderKind::freeTrial ? OrderProgress::trialPendingDelivery : OrderProgress::paidPendingDelivery;
}

MembershipPurchaseOrder MembershipPurchaseOrder::decode(const Json &object)
try {
    using namespace MembershipPurchaseWire;
    MembershipPurchaseOrder order;
    order.orderId = mpr::nonBlankText(object, "order_id");
    order.productId = mpr::nonBlankText(object, "product_id");
    order.channel = mpr::paymentChannel(object, "channel");
    order.kind = mpr::enumField(kOrderKinds, object, "kind");
    order.verification = mpr::enumField(kVerificationStates, object, "verification");
    order.delivery = mpr::enumField(kDeliveryStates, object, "delivery");
    order.refund = mpr::enumField(kRefundStates, object, "refund");
    order.createdAt = mpr::zonedDate(object, "created_at");
    order.serverTime = mpr::zonedDate(object, "server_time");
    order.sourceState = mpr::nonBlankText(object, "source_state");
    order.stage = mpr::nonBlankText(object, "stage");
    order.canContinue = JsonRead::requireBool(object, "can_continue");
    order.intentId = mpr::optionalNonBlankText(object, "intent_id");
    order.operationId = mpr::optionalNonBlankText(object, "operation_id");
    order.amount = mpr::optionalMoney(object, "amount");
    order.refundedAmount = mpr::optionalMoney(object, "refunded_amount");
    if (JsonRead::findPresent(object, "original_interval"))
        order.originalInterval = mpr::interval(JsonRead::requireObject(object, "original_interval"));
    order.sourceActive = JsonRead::optionalBoolStrict(object, "source_active");
    order.confirmationRevision = mpr::optionalNonBlankText(object, "confirmation_revision");
    order.resolvedAttemptId = mpr::optionalNonBlankText(object, "resolved_attempt_id");
    order.nextTransitionAt = mpr::optionalZonedDate(object, "next_transition_at");
    const Json &reconcile = JsonRead::fieldOrNull(object, "can_reconcile");
    order.canReconcile = reconcile.is_boolean() && reconcile.get<bool>();
    (void)mpr::optionalNonBlankText(object, "reconcile_unavailable_reason");
    order.confirmationPrice = mpr::optionalMoney(object, "confirmation_price");
    order.confirmationCatalogRevision = mpr::optionalNonBlankText(object, "confirmation_catalog_revision");
    if (JsonRead::findPresent(object, "confirmation_legal_versions"))
        order.confirmationLegalVersions = mpr::textMap(object, "confirmation_legal_versions");
    order.intentPolicy = mpr::optionalNonBlankText(object, "intent_policy");
    order.continuationExpiresAt = mpr::optionalZonedDate(object, "continuation_expires_at");
    order.windowExpired = JsonRead::optionalBoolStrict(object, "window_expired").value_or(false);
    (void)mpr::optionalNonBlankText(object, "closure_reason");

    (void)order.status();
    if (order.intentPolicy == u"fixed_window_15m_v1" && !order.continuationExpiresAt)
        throwMembershipPaymentDataError();
    return order;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

MembershipOrderState MembershipPurchaseOrder::purchaseState() const
{
    if (verification == VerificationState::verified)
        return delivery == DeliveryState::delivered ? MembershipOrderState::succeeded
                                                    : MembershipOrderState::entitlementProcessing;
    if (verification == VerificationState::closed && delivery == DeliveryState::notStarted)
        return MembershipOrderState::closedUnpaid;
    if (verification == VerificationState::unverified && stage == u"ready_to_launch" && canContinue)
        return MembershipOrderState::awaitingPayment;
    return MembershipOrderState::paymentUncertain;
}

OrderReadModel MembershipPurchaseOrder::status() const
{
    return OrderReadModel::make(
        PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("decoded-read-model"), QStringLiteral("authenticated-owner")),
        orderId, kind, channel, verification, delivery, refund, amount);
}

bool MembershipPurchaseOrder::terminal() const
{
    const OrderProgress shown = progress();
    return shown == OrderProgress::delivered || shown == OrderProgress::stopped || shown == OrderProgress::revoked
        || shown == OrderProgress::quarantined;
}

MembershipOrdersPage MembershipOrdersPage::decode(const Json &object)
try {
    MembershipOrdersPage page;
    for (const Json &item : JsonRead::requireArray(object, "items"))
        page.items.append(MembershipPurchaseOrder::decode(item));
    page.hasMore = JsonRead::requireBool(object, "has_more");
    page.nextCursor = mpr::optionalNonBlankText(object, "next_cursor");
    if (page.hasMore && !page.nextCursor)
        throwMembershipPaymentDataError();
    return page;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
