/*
 * Builds the account record from one JSON object, reading each field through a shared lenient
 * reader so that all balances and flags follow the same rules.
 */
#include "api/companion/companion_account.h"

#include "api/companion/companion_values.h"
#include "utils/json_read.h"

CompanionAccount CompanionAccount::fromJson(const Json &json)
{
    // Both lambdas hold json by reference, which is sound because they are not used beyond this
    // call.
    const auto integer = [&json](std::string_view key) { return JsonRead::lenientParsedInt(json, key); };
    const auto flag = [&json](std::string_view key) { return JsonRead::lenientTrueOnly(json, key); };
    CompanionAccount account;
    account.version = integer("version");
    account.availablePoints = integer("available_points");
    account.frozenPoints = integer("frozen_points");
    account.pointsDebt = integer("points_debt");
    account.availableCashMinor = integer("available_cash_minor");
    account.frozenCashMinor = integer("frozen_cash_minor");
    account.cashDebtMinor = integer("cash_debt_minor");
    // These two stay optional so that a value the service did not send can be told from a real 0.
    account.pendingInvitationRewardMinor
        = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "pending_invitation_reward_minor"));
    account.availableCouponCount = JsonRead::optionalParsedInt(JsonRead::fieldOrNull(json, "available_coupon_count"));
    account.cashChannelEnabled = flag("cash_channel_enabled");
    // Only the JSON true sets a restriction; a missing field reads as unrestricted.
    account.withdrawalRestricted = flag("withdrawal_restricted");
    account.withdrawalUsedToday = flag("withdrawal_used_today");
    return account;
}
