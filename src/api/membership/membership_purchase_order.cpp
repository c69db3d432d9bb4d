/*
 * Decodes payment orders and order pages, and derives from an order's verification, delivery and
 * refund states where it stands. OrderReadModel::make() holds the rules on which combinations may
 * exist; the decoder builds such a model once just to run them, so a contradictory reply fails at
 * the boundary. Later calls to progress() or terminal() build the model again from the current
 * fields, so changing a decoded order can make them raise. purchaseState() reads the fields
 * directly and skips those rules.
 */
#include "api/membership/membership_purchase_order.h"

#include "api/membership/membership_record_rules.h"
#include "api/membership/membership_status.h"
#include "utils/json_read.h"

#include <QHashFunctions>


// Both ids are checked before the scope is built, so a scope made here has no blank id. Filling
// the struct directly bypasses the check.
PaymentScope PaymentScope::make(PaymentEnvironment environment, const QString &applicationId, const QString &accountId)
{
    MembershipRecordRules::requireText(applicationId, "applicationId");
    MembershipRecordRules::requireText(accountId, "accountId");
    return { environment, applicationId, accountId };
}

// Covers the same three fields as operator==, which QHash needs: equal scopes must give equal
// hashes. A field added to the struct must be added here too.
size_t qHash(const PaymentScope &scope, size_t seed)
{
    return qHashMulti(seed, int(scope.environment), scope.applicationId, scope.accountId);
}

// Checks run from the order id through the amount and channel to the states, and the first broken
// rule decides the error message. The scope is taken as given, its ids being checked in
// PaymentScope::make().
OrderReadModel OrderReadModel::make(PaymentScope scope, const QString &orderId, OrderKind kind, PaymentChannel channel,
    VerificationState verification, DeliveryState delivery, RefundState refund, std::optional<MembershipMoney> amount)
{
    MembershipRecordRules::requireText(orderId, "orderId");
    const bool verified = verification == VerificationState::verified;
    const bool trial = kind == OrderKind::freeTrial;
    // Zero is legal only for a verified trial. An unverified order may lack an amount, but may not
    // state 0.
    if (amount && amount->minorUnits == 0 && !(trial && verified))
        MembershipRecordRules::argumentError("Zero amount requires an explicitly verified trial");
    if (trial && channel != PaymentChannel::appleIap)
        MembershipRecordRules::argumentError("A free trial is only defined for Apple IAP");
    // Before verification there is nothing to deliver or refund, so any movement in either state
    // contradicts the order.
    if (!verified) {
        if (delivery != DeliveryState::notStarted || refund != RefundState::none)
            MembershipRecordRules::argumentError("Delivery/refund requires verified evidence");
    } else {
        // Once verified, the amount is mandatory: exactly 0 for a trial, above 0 for a purchase. A
        // paid order of 1 minor unit passes, while a trial of 1 does not.
        if (!amount || (trial ? amount->minorUnits != 0 : amount->minorUnits <= 0))
            MembershipRecordRules::argumentError("Verified amount must match the order kind");
        // No money was paid for a trial, so none can be returned; the revoked state remains
        // allowed.
        if (trial && (refund == RefundState::partial || refund == RefundState::refunded))
            MembershipRecordRules::argumentError("A monetary refund requires a paid order");
    }
    return { std::move(scope), orderId, kind, channel, verification, delivery, refund, amount };
}

// Verification is settled first, then refund, then delivery. Reordering the tests changes results:
// a quarantined order that is also refunded must show revoked.
OrderProgress OrderReadModel::progress() const
{
    // The switch has no default, so a compiler can warn when a new verification state is not
    // handled.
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
    // A partial or pending refund does not stop the order; it goes on to be judged by its
    // delivery.
    if (refund == RefundState::refunded || refund == RefundState::revoked)
        return OrderProgress::revoked;
    if (delivery == DeliveryState::quarantined)
        return OrderProgress::quarantined;
    if (delivery == DeliveryState::delivered)
        return OrderProgress::delivered;
    // Covers the delivery states notStarted, pending and retrying, which all read as pending to
    // the user of this value.
    return kind == OrderKind::freeTrial ? OrderProgress::trialPendingDelivery : OrderProgress::paidPendingDelivery;
}

// Reads every member before judging the order as a whole. The status() call near the end discards
// its result and runs only for the checks of OrderReadModel::make(). Members read into void are
// checked for form but not kept.
MembershipPurchaseOrder MembershipPurchaseOrder::decode(const Json &object)
try {
    using namespace MembershipPurchaseWire;
    MembershipPurchaseOrder order;
    order.orderId = JsonRead::requireNonBlankString(object, "order_id");
    order.productId = JsonRead::requireNonBlankString(object, "product_id");
    order.channel = JsonRead::requireEnum(MembershipPurchaseWire::kPaymentChannels, object, "channel");
    order.kind = JsonRead::requireEnum(kOrderKinds, object, "kind");
    order.verification = JsonRead::requireEnum(kVerificationStates, object, "verification");
    order.delivery = JsonRead::requireEnum(kDeliveryStates, object, "delivery");
    order.refund = JsonRead::requireEnum(kRefundStates, object, "refund");
    order.createdAt = JsonRead::requireZonedInstant(object, "created_at");
    order.serverTime = JsonRead::requireZonedInstant(object, "server_time");
    order.sourceState = JsonRead::requireNonBlankString(object, "source_state");
    order.stage = JsonRead::requireNonBlankString(object, "stage");
    order.canContinue = JsonRead::requireBool(object, "can_continue");
    order.intentId = JsonRead::nonBlankStringIfPresent(object, "intent_id");
    order.operationId = JsonRead::nonBlankStringIfPresent(object, "operation_id");
    order.amount = MembershipMoney::readOptional(object, "amount");
    order.refundedAmount = MembershipMoney::readOptional(object, "refunded_amount");
    // An absent interval stays empty, but a present one must be an object that MembershipInterval
    // accepts.
    if (JsonRead::findPresent(object, "original_interval"))
        order.originalInterval = MembershipInterval::read(JsonRead::requireObject(object, "original_interval"));
    // Kept optional so that an absent member stays distinct from false, unlike window_expired
    // below, where absent means false.
    order.sourceActive = JsonRead::optionalBoolStrict(object, "source_active");
    order.confirmationRevision = JsonRead::nonBlankStringIfPresent(object, "confirmation_revision");
    order.resolvedAttemptId = JsonRead::nonBlankStringIfPresent(object, "resolved_attempt_id");
    order.nextTransitionAt = JsonRead::zonedInstantIfPresent(object, "next_transition_at");
    // Lenient on purpose of the type test: an absent member, null or the text "true" all give
    // false instead of failing the order.
    const Json &reconcile = JsonRead::fieldOrNull(object, "can_reconcile");
    order.canReconcile = reconcile.is_boolean() && reconcile.get<bool>();
    (void)JsonRead::nonBlankStringIfPresent(object, "reconcile_unavailable_reason");
    order.confirmationPrice = MembershipMoney::readOptional(object, "confirmation_price");
    order.confirmationCatalogRevision = JsonRead::nonBlankStringIfPresent(object, "confirmation_catalog_revision");
    // Without this member the map stays empty, so an empty map can also mean that the server sent
    // none.
    if (JsonRead::findPresent(object, "confirmation_legal_versions"))
        order.confirmationLegalVersions = JsonRead::requireTextMembers(object, "confirmation_legal_versions");
    order.intentPolicy = JsonRead::nonBlankStringIfPresent(object, "intent_policy");
    order.continuationExpiresAt = JsonRead::zonedInstantIfPresent(object, "continuation_expires_at");
    order.windowExpired = JsonRead::optionalBoolStrict(object, "window_expired").value_or(false);
    (void)JsonRead::nonBlankStringIfPresent(object, "closure_reason");

    (void)order.status();
    // This policy is bound to a deadline, so an order that names it without an expiry is refused.
    // Other policies may omit the expiry.
    if (order.intentPolicy == u"fixed_window_15m_v1" && !order.continuationExpiresAt)
        throwMembershipPaymentDataError();
    return order;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

// Works on the order's own fields and never raises the argument errors of the read model. The
// refund has no influence here.
MembershipOrderState MembershipPurchaseOrder::purchaseState() const
{
    if (verification == VerificationState::verified)
        return delivery == DeliveryState::delivered ? MembershipOrderState::succeeded
                                                    : MembershipOrderState::entitlementProcessing;
    // For a decoded order the delivery test is always met, since an unverified delivery is refused
    // while decoding; it matters for orders filled by hand.
    if (verification == VerificationState::closed && delivery == DeliveryState::notStarted)
        return MembershipOrderState::closedUnpaid;
    // All three conditions are needed. An unverified order at another stage, or one that cannot
    // continue, falls through to uncertain.
    if (verification == VerificationState::unverified && stage == u"ready_to_launch" && canContinue)
        return MembershipOrderState::awaitingPayment;
    // Also the result for the pending, unknown and failed verifications. A failed order is thus
    // uncertain here, although its progress is stopped.
    return MembershipOrderState::paymentUncertain;
}

// The two fixed ids satisfy the non-blank rule and are the same for every order, so scopes from
// here cannot tell accounts apart.
OrderReadModel MembershipPurchaseOrder::status() const
{
    return OrderReadModel::make(
        PaymentScope::make(PaymentEnvironment::sandbox, QStringLiteral("decoded-read-model"), QStringLiteral("authenticated-owner")),
        orderId, kind, channel, verification, delivery, refund, amount);
}

// The remaining values, such as paymentUnknown and the two pending deliveries, can still change
// and are not terminal.
bool MembershipPurchaseOrder::terminal() const
{
    const OrderProgress shown = progress();
    return shown == OrderProgress::delivered || shown == OrderProgress::stopped || shown == OrderProgress::revoked
        || shown == OrderProgress::quarantined;
}

MembershipOrdersPage MembershipOrdersPage::decode(const Json &object)
try {
    MembershipOrdersPage page;
    // One malformed order fails the whole page; no item is skipped. An empty list is a valid page.
    for (const Json &item : JsonRead::requireArray(object, "items"))
        page.items.append(MembershipPurchaseOrder::decode(item));
    page.hasMore = JsonRead::requireBool(object, "has_more");
    page.nextCursor = JsonRead::nonBlankStringIfPresent(object, "next_cursor");
    // A further page could not be requested without its cursor. The reverse, a cursor with
    // has_more false, is accepted.
    if (page.hasMore && !page.nextCursor)
        throwMembershipPaymentDataError();
    return page;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
