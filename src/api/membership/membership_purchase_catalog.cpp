/*
 * Decodes the purchase catalog and a price quote, reading member by member and stopping at the
 * first broken rule. The result is whole or absent: one bad plan fails the entire catalog. A
 * JsonFormatError raised on the way is caught around the whole function body and replaced by the
 * membership payment data error. Some members are read only to check them, and their values are
 * dropped.
 */
#include "api/membership/membership_purchase_catalog.h"

#include "api/membership/membership_record_rules.h"
#include "api/membership/membership_status.h"
#include "utils/json_read.h"

namespace {


MembershipPlan membershipPlanFrom(const Json &object)
{
    MembershipPlan plan;
    plan.code = JsonRead::requireNonBlankString(object, "code");
    plan.months = JsonRead::requireCount(object, "months");
    plan.price = MembershipMoney::readOptional(object, "price");
    plan.providerProductId = JsonRead::nonBlankStringIfPresent(object, "provider_product_id");
    plan.sellable = JsonRead::requireBool(object, "sellable");

    // Code and month count must agree as a pair: "membership_quarter" with 12 months fails just
    // like an unknown code.
    const bool cycleMatches = (plan.code == u"membership_month" && plan.months == 1)
        || (plan.code == u"membership_quarter" && plan.months == 3) || (plan.code == u"membership_year" && plan.months == 12);
    if (!cycleMatches)
        MembershipRecordRules::argumentError("Product code and cycle must match the member catalog");
    MembershipRecordRules::requireOptionalText(plan.providerProductId);
    // MembershipMoney::make accepts 0, so the minimum of one minor unit for catalog prices is
    // enforced here. A plan without a price passes.
    if (plan.price && plan.price->minorUnits <= 0)
        MembershipRecordRules::argumentError("A paid catalog price must be positive");
    // A plan that is not for sale may lack either value; a sellable one with a price but no
    // product id fails.
    if (plan.sellable && (!plan.price || !plan.providerProductId))
        MembershipRecordRules::argumentError("Sellable product requires price and provider mapping");
    return plan;
}

} // namespace

PurchaseCatalog PurchaseCatalog::decode(const Json &object)
try {
    PurchaseCatalog catalog;
    catalog.catalogRevision = JsonRead::requireNonBlankString(object, "catalog_revision");
    (void)JsonRead::requireNonBlankString(object, "benefits_version");
    catalog.salesEnabled = JsonRead::requireBool(object, "sales_enabled");
    catalog.queryEnabled = JsonRead::requireBool(object, "query_enabled");
    catalog.restoreEnabled = JsonRead::requireBool(object, "restore_enabled");
    catalog.manageEnabled = JsonRead::requireBool(object, "manage_enabled");
    (void)JsonRead::requireBool(object, "support_enabled");
    catalog.trialEnabled = JsonRead::requireBool(object, "trial_enabled");
    for (const Json &plan : JsonRead::requireArray(object, "plans"))
        catalog.plans.append(membershipPlanFrom(plan));
    catalog.legalVersions = JsonRead::requireTextMembers(object, "legal_versions");
    (void)JsonRead::nonBlankStringIfPresent(object, "unavailable_reason");
    catalog.purchaseIntentPolicy = JsonRead::nonBlankStringIfPresent(object, "purchase_intent_policy");
    // An absent flag counts as false, so a server that does not send it is taken not to support
    // transaction links.
    catalog.transactionLinkSupported = JsonRead::optionalBoolStrict(object, "transaction_link_supported").value_or(false);
    return catalog;
} catch (const JsonFormatError &) {
    // This call must throw: the handler returns no value, and running off its end would be
    // undefined behaviour.
    throwMembershipPaymentDataError();
}

PurchaseQuote PurchaseQuote::decode(const Json &object)
try {
    PurchaseQuote quote;
    quote.quoteId = JsonRead::requireNonBlankString(object, "quote_id");
    quote.expiresAt = JsonRead::requireZonedInstant(object, "expires_at");
    quote.productId = JsonRead::requireNonBlankString(object, "product_id");
    quote.channel = JsonRead::requireEnum(MembershipPurchaseWire::kPaymentChannels, object, "channel");
    quote.catalogRevision = JsonRead::requireNonBlankString(object, "catalog_revision");
    quote.mode = JsonRead::requireEnum(MembershipPurchaseWire::kPurchaseModes, object, "mode");
    // A quote that is not allowed still decodes normally, so callers have to read this flag and
    // not take a decoded quote as permission.
    quote.allowed = JsonRead::requireBool(object, "allowed");
    quote.legalVersions = JsonRead::requireTextMembers(object, "legal_versions");
    quote.price = MembershipMoney::readOptional(object, "price");
    (void)JsonRead::nonBlankStringIfPresent(object, "reason");
    // An absent member keeps the default, unknown; one that is present has to match the table.
    if (JsonRead::findPresent(object, "trial_eligibility"))
        quote.trialEligibility = JsonRead::requireEnum(MembershipPurchaseWire::kTrialEligibilities, object, "trial_eligibility");
    return quote;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
