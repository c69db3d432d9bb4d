/*
 * Turns the server's JSON about purchase writes, launch permissions and App Store restores into
 * typed records, and reduces the counts of a restore to one outcome. A PurchaseOperation is the
 * envelope: its kind selects which nested decoder reads the result. Each decoder wraps its whole
 * body in a try, so a format error in a member surfaces as the common payment data error and no
 * half-filled record is returned. The outcome relies on the count checks made while decoding the
 * restore.
 */
#include "api/membership/membership_purchase_operation.h"

#include "api/membership/membership_status.h"
#include "utils/json_read.h"

#include <QStringList>


PurchaseLaunchAuthorization PurchaseLaunchAuthorization::decode(const Json &object)
try {
    PurchaseLaunchAuthorization launch;
    launch.operationId = JsonRead::requireNonBlankString(object, "operation_id");
    launch.intentId = JsonRead::requireNonBlankString(object, "intent_id");
    launch.orderId = JsonRead::requireNonBlankString(object, "order_id");
    launch.attemptId = JsonRead::requireNonBlankString(object, "attempt_id");
    launch.authorization = JsonRead::requireNonBlankString(object, "authorization");
    launch.expiresAt = JsonRead::requireZonedInstant(object, "expires_at");
    launch.confirmationRevision = JsonRead::requireNonBlankString(object, "confirmation_revision");
    // Optional, unlike the members above. The expiry read after it is only checked for its form;
    // the value is dropped.
    launch.intentPolicy = JsonRead::nonBlankStringIfPresent(object, "intent_policy");
    (void)JsonRead::zonedInstantIfPresent(object, "continuation_expires_at");
    return launch;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

MembershipRestoreResult MembershipRestoreResult::decode(const Json &object)
try {
    MembershipRestoreResult result;
    result.operationId = JsonRead::requireNonBlankString(object, "operation_id");
    result.state = JsonRead::requireNonBlankString(object, "state");
    result.systemComplete = JsonRead::requireBool(object, "system_complete");
    // A reply without this member counts as not recorded.
    result.enumerationRecorded = JsonRead::optionalBoolStrict(object, "enumeration_recorded").value_or(false);
    result.receivedCount = JsonRead::requireCount(object, "received_count");
    result.processedCount = JsonRead::requireCount(object, "processed_count");
    result.activeCount = JsonRead::requireCount(object, "active_count");
    result.expiredCount = JsonRead::requireCount(object, "expired_count");
    result.conflictCount = JsonRead::requireCount(object, "conflict_count");
    result.errorCount = JsonRead::requireCount(object, "error_count");

    static const QStringList kStates { QStringLiteral("accepted"), QStringLiteral("processing"),
        QStringLiteral("succeeded"), QStringLiteral("failed"), QStringLiteral("unknown") };
    // The counts are read as 0 or more; their sum is compared without overflow, each being below 2^63.
    const auto outcomes = static_cast<unsigned __int128>(result.activeCount) + result.expiredCount
        + result.conflictCount + result.errorCount;
    // Example: received 5, processed 3, active 2 and expired 1 pass, since 2 + 1 = 3. With expired
    // 2 the sum is 4 and the reply is refused.
    if (!kStates.contains(result.state) || result.processedCount > result.receivedCount
        || outcomes != static_cast<unsigned __int128>(result.processedCount))
        throwMembershipPaymentDataError();
    return result;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

RestoreOutcome MembershipRestoreResult::outcome() const
{
    // Tested before the counts, so a failed restore stays failed whatever was processed.
    if (state == u"failed")
        return RestoreOutcome::failed;
    // The states accepted, processing and unknown end here, and so does succeeded while work
    // remains: received 3 with processed 2 is still processing.
    if (state != u"succeeded" || !systemComplete || processedCount < receivedCount)
        return RestoreOutcome::processing;
    // Errors on 3 of 3 processed items give failed. One error among 3 gives partial, because the
    // other two had a different outcome.
    if (errorCount > 0)
        return errorCount == processedCount ? RestoreOutcome::failed : RestoreOutcome::partial;
    // No errors remain at this point, so conflicts alone give conflict, and conflicts beside
    // active or expired items give partial.
    if (conflictCount > 0)
        return activeCount == 0 && expiredCount == 0 ? RestoreOutcome::conflict : RestoreOutcome::partial;
    // One active item is enough: active 1 with expired 2 is restored, not expired.
    if (activeCount > 0)
        return RestoreOutcome::restored;
    if (expiredCount > 0)
        return RestoreOutcome::expired;
    // With decoded counts this means nothing was received at all, since the outcome counts sum to
    // processed and processed equals received here.
    return RestoreOutcome::noPurchases;
}

PurchaseOperation PurchaseOperation::decode(const Json &object)
try {
    PurchaseOperation operation;
    operation.state = JsonRead::requireNonBlankString(object, "state");
    static const QStringList kStates { QStringLiteral("accepted"), QStringLiteral("processing"),
        QStringLiteral("succeeded"), QStringLiteral("rejected"), QStringLiteral("not_found"), QStringLiteral("unknown") };
    // A state outside the list is refused rather than passed on, so callers can rely on the six
    // texts.
    if (!kStates.contains(operation.state))
        throwMembershipPaymentDataError();
    operation.operationId = JsonRead::requireNonBlankString(object, "operation_id");
    operation.kind = JsonRead::nonBlankStringIfPresent(object, "kind");
    operation.orderId = JsonRead::nonBlankStringIfPresent(object, "order_id");
    // The fallback is read only when "order_id" gave nothing; if both are given, "order_id" wins.
    if (!operation.orderId)
        operation.orderId = JsonRead::nonBlankStringIfPresent(object, "resource_id");
    operation.intentId = JsonRead::nonBlankStringIfPresent(object, "intent_id");
    (void)JsonRead::nonBlankStringIfPresent(object, "error_symbol");
    // An absent result is accepted for every kind and leaves both nested records empty, so callers
    // must test them before use.
    if (JsonRead::findPresent(object, "result")) {
        const Json &result = *JsonRead::findPresent(object, "result");
        // Two kinds share the launch result. An operation without a kind matches neither branch,
        // and its result is ignored.
        if (operation.kind == u"prepare_purchase_launch" || operation.kind == u"prepare_launch")
            operation.launchAuthorization = PurchaseLaunchAuthorization::decode(result);
        else if (operation.kind == u"restore_apple")
            operation.restoreResult = MembershipRestoreResult::decode(result);
    }
    return operation;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
