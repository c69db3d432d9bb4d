#include "api/membership/membership_purchase_catalog.h"

#include "api/membership/membership_status.h"
#include "utils/json_read.h"

namespace mpr = MembershipPurchaseRead;

namespace {


MembershipPlan membershipPlanFrom(const Json &object)
{
    MembershipPlan plan;
    plan.code = mpr::nonBlankText(object, "code");
    plan.months = mpr::count(object, "months");
    plan.price = mpr::optionalMoney(object, "price");
    plan.providerProductId = mpr::optionalNonBlankText(object, "provider_product_id");
    plan.sellable = JsonRead::requireBool(object, "sellable");

    const bool cycleMatches = (plan.code == u"membership_month" && plan.months == 1)
        || (plan.code == u"membership_quarter" && plan.months == 3) || (plan.code == u"membership_year" && plan.months == 12);
    if (!cycleMatches)
        mpr::argumentError("Product code and cycle must match the member catalog");
    mpr::requireOptionalText(plan.providerProductId);
    if (plan.price && plan.price->minorUnits <= 0)
        mpr::argumentError("A paid catalog price must be positive");
    if (plan.sellable && (!plan.price || !plan.providerProductId))
        mpr::argumentError("Sellable product requires price and provider mapping");
    return plan;
}

} // namespace

PurchaseCatalog PurchaseCatalog::decode(const Json &object)
try {
    PurchaseCatalog catalog;
    catalog.catalogRevision = mpr::nonBlankText(object, "catalog_revision");
    (void)mpr::nonBlankText(object, "benefits_version");
    catalog.salesEnabled = JsonRead::requireBool(object, "sales_enabled");
    catalog.queryEnabled = JsonRead::requireBool(object, "query_enabled");
    catalog.restoreEnabled = JsonRead::requireBool(object, "restore_enabled");
    catalog.manageEnabled = JsonRead::requireBool(object, "manage_enabled");
    (void)JsonRead::requireBool(object, "support_enabled");
    catalog.trialEnabled = JsonRead::requireBool(object, "trial_enabled");
    for (const Json &plan : JsonRead::requireArray(object, "plans"))
        catalog.plans.append(membershipPlanFrom(plan));
    catalog.legalVersions = mpr::textMap(object, "legal_versions");
    (void)mpr::optionalNonBlankText(object, "unavailable_reason");
    catalog.purchaseIntentPolicy = mpr::optionalNonBlankText(object, "purchase_intent_policy");
    catalog.transactionLinkSupported = JsonRead::optionalBoolStrict(object, "transaction_link_supported").value_or(false);
    return catalog;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}

PurchaseQuote PurchaseQuote::decode(const Json &object)
try {
    PurchaseQuote quote;
    quote.quoteId = mpr::nonBlankText(object, "quote_id");
    quote.expiresAt = mpr::zonedDate(object, "expires_at");
    quote.productId = mpr::nonBlankText(object, "product_id");
    quote.channel = mpr::paymentChannel(object, "channel");
    quote.catalogRevision = mpr::nonBlankText(object, "catalog_revision");
    quote.mode = mpr::enumField(MembershipPurchaseWire::kPurchaseModes, object, "mode");
    quote.allowed = JsonRead::requireBool(object, "allowed");
    quote.legalVersions = mpr::textMap(object, "legal_versions");
    quote.price = mpr::optionalMoney(object, "price");
    (void)mpr::optionalNonBlankText(object, "reason");
    if (JsonRead::findPresent(object, "trial_eligibility"))
        quote.trialEligibility = mpr::enumField(MembershipPurchaseWire::kTrialEligibilities, object, "trial_eligibility");
    return quote;
} catch (const JsonFormatError &) {
    throwMembershipPaymentDataError();
}
