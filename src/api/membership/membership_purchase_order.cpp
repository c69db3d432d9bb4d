#include "api/membership/membership_purchase_order.h"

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

MembershipPurchaseOrder MembershipPurchaseOrder::decode(const Json &value)
{
    using namespace MembershipPurchaseWire;
    const Json &object = mpr::purchaseObject(value);
    MembershipPurchaseOrder order;
    order.orderId = mpr::textField(object, "order_id");
    order.productId = mpr::textField(object, "product_id");
    order.channel = mpr::paymentChannel(mpr::member(object, "channel"));
    order.kind = mpr::enumField(kOrderKinds, mpr::member(object, "kind"));
    order.verification = mpr::enumField(kVerificationStates, mpr::member(object, "verification"));
    order.delivery = mpr::enumField(kDeliveryStates, mpr::member(object, "delivery"));
    order.refund = mpr::enumField(kRefundStates, mpr::member(object, "refund"));
    order.createdAt = mpr::dateField(object, "created_at");
    order.serverTime = mpr::dateField(object, "server_time");
    order.sourceState = mpr::textField(object, "source_state");
    order.stage = mpr::textField(object, "stage");
    order.canContinue = mpr::boolField(object, "can_continue");
    order.intentId = mpr::optionalText(object, "intent_id");
    order.operationId = mpr::optionalText(object, "operation_id");
    order.amount = mpr::money(mpr::member(object, "amount"));
    order.refundedAmount = mpr::money(mpr::member(object, "refunded_amount"));
    if (mpr::has(object, "original_interval"))
        order.originalInterval = mpr::decodeInterval(mpr::member(object, "original_interval"));
    order.sourceActive = mpr::optionalBool(object, "source_active");
    order.confirmationRevision = mpr::optionalText(object, "confirmation_revision");
    order.resolvedAttemptId = mpr::optionalText(object, "resolved_attempt_id");
    order.nextTransitionAt = mpr::optionalDate(object, "next_transition_at");
    const Json &reconcile = mpr::member(object, "can_reconcile");
    order.canReconcile = reconcile.is_boolean() && reconcile.get<bool>();
    (void)mpr::optionalText(object, "reconcile_unavailable_reason");
    order.confirmationPrice = mpr::money(mpr::member(object, "confirmation_price"));
    order.confirmationCatalogRevision = mpr::optionalText(object, "confirmation_catalog_revision");
    if (mpr::has(object, "confirmation_legal_versions"))
        order.confirmationLegalVersions = mpr::stringMap(mpr::member(object, "confirmation_legal_versions"));
    order.intentPolicy = mpr::optionalText(object, "intent_policy");
    order.continuationExpiresAt = mpr::optionalDate(object, "continuation_expires_at");
    order.windowExpired = mpr::optionalBool(object, "window_expired").value_or(false);
    (void)mpr::optionalText(object, "closure_reason");

    (void)order.status();
    if (order.intentPolicy == u"fixed_window_15m_v1" && !order.continuationExpiresAt)
        mpr::replyError();
    return order;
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

MembershipOrdersPage MembershipOrdersPage::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    MembershipOrdersPage page;
    for (const Json &item : mpr::listField(object, "items"))
        page.items.append(MembershipPurchaseOrder::decode(item));
    page.hasMore = mpr::boolField(object, "has_more");
    page.nextCursor = mpr::optionalText(object, "next_cursor");
    if (page.hasMore && !page.nextCursor)
        mpr::replyError();
    return page;
}
