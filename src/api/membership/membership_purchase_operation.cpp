#include "api/membership/membership_purchase_operation.h"

#include <QStringList>

namespace mpr = MembershipPurchaseRead;


PurchaseLaunchAuthorization PurchaseLaunchAuthorization::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    PurchaseLaunchAuthorization launch;
    launch.operationId = mpr::textField(object, "operation_id");
    launch.intentId = mpr::textField(object, "intent_id");
    launch.orderId = mpr::textField(object, "order_id");
    launch.attemptId = mpr::textField(object, "attempt_id");
    launch.authorization = mpr::textField(object, "authorization");
    launch.expiresAt = mpr::dateField(object, "expires_at");
    launch.confirmationRevision = mpr::textField(object, "confirmation_revision");
    launch.intentPolicy = mpr::optionalText(object, "intent_policy");
    (void)mpr::optionalDate(object, "continuation_expires_at");
    return launch;
}

MembershipRestoreResult MembershipRestoreResult::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    MembershipRestoreResult result;
    result.operationId = mpr::textField(object, "operation_id");
    result.state = mpr::textField(object, "state");
    result.systemComplete = mpr::boolField(object, "system_complete");
    result.enumerationRecorded = mpr::optionalBool(object, "enumeration_recorded").value_or(false);
    result.receivedCount = mpr::intField(object, "received_count");
    result.processedCount = mpr::intField(object, "processed_count");
    result.activeCount = mpr::intField(object, "active_count");
    result.expiredCount = mpr::intField(object, "expired_count");
    result.conflictCount = mpr::intField(object, "conflict_count");
    result.errorCount = mpr::intField(object, "error_count");

    static const QStringList kStates { QStringLiteral("accepted"), QStringLiteral("processing"),
        QStringLiteral("succeeded"), QStringLiteral("failed"), QStringLiteral("unknown") };
    // The counts are read as 0 or more; their sum is compared without overflow, each being below 2^63.
    const auto outcomes = static_cast<unsigned __int128>(result.activeCount) + result.expiredCount
        + result.conflictCount + result.errorCount;
    if (!kStates.contains(result.state) || result.processedCount > result.receivedCount
        || outcomes != static_cast<unsigned __int128>(result.processedCount))
        mpr::replyError();
    return result;
}

RestoreOutcome MembershipRestoreResult::outcome() const
{
    if (state == u"failed")
        return RestoreOutcome::failed;
    if (state != u"succeeded" || !systemComplete || processedCount < receivedCount)
        return RestoreOutcome::processing;
    if (errorCount > 0)
        return errorCount == processedCount ? RestoreOutcome::failed : RestoreOutcome::partial;
    if (conflictCount > 0)
        return activeCount == 0 && expiredCount == 0 ? RestoreOutcome::conflict : RestoreOutcome::partial;
    if (activeCount > 0)
        return RestoreOutcome::restored;
    if (expiredCount > 0)
        return RestoreOutcome::expired;
    return RestoreOutcome::noPurchases;
}

PurchaseOperation PurchaseOperation::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    PurchaseOperation operation;
    operation.state = mpr::textField(object, "state");
    static const QStringList kStates { QStringLiteral("accepted"), QStringLiteral("processing"),
        QStringLiteral("succeeded"), QStringLiteral("rejected"), QStringLiteral("not_found"), QStringLiteral("unknown") };
    if (!kStates.contains(operation.state))
        mpr::replyError();
    operation.operationId = mpr::textField(object, "operation_id");
    operation.kind = mpr::optionalText(object, "kind");
    operation.orderId = mpr::optionalText(object, "order_id");
    if (!operation.orderId)
        operation.orderId = mpr::optionalText(object, "resource_id");
    operation.intentId = mpr::optionalText(object, "intent_id");
    (void)mpr::optionalText(object, "error_symbol");
    if (mpr::has(object, "result")) {
        const Json &result = mpr::member(object, "result");
        if (operation.kind == u"prepare_purchase_launch" || operation.kind == u"prepare_launch")
            operation.launchAuthorization = PurchaseLaunchAuthorization::decode(result);
        else if (operation.kind == u"restore_apple")
            operation.restoreResult = MembershipRestoreResult::decode(result);
    }
    return operation;
}
