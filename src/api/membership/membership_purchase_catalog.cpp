#include "api/membership/membership_purchase_catalog.h"

namespace mpr = MembershipPurchaseRead;

namespace {


MembershipPlan membershipPlanFrom(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    MembershipPlan plan;
    plan.code = mpr::textField(object, "code");
    plan.months = mpr::intField(object, "months");
    plan.price = mpr::money(mpr::member(object, "price"));
    plan.providerProductId = mpr::optionalText(object, "provider_product_id");
    plan.sellable = mpr::boolField(object, "sellable");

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

PurchaseCatalog PurchaseCatalog::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    PurchaseCatalog catalog;
    catalog.catalogRevision = mpr::textField(object, "catalog_revision");
    (void)mpr::textField(object, "benefits_version");
    catalog.salesEnabled = mpr::boolField(object, "sales_enabled");
    catalog.queryEnabled = mpr::boolField(object, "query_enabled");
    catalog.restoreEnabled = mpr::boolField(object, "restore_enabled");
    catalog.manageEnabled = mpr::boolField(object, "manage_enabled");
    (void)mpr::boolField(object, "support_enabled");
    catalog.trialEnabled = mpr::boolField(object, "trial_enabled");
    for (const Json &plan : mpr::listField(object, "plans"))
        catalog.plans.append(membershipPlanFrom(plan));
    catalog.legalVersions = mpr::stringMap(mpr::member(object, "legal_versions"));
    (void)mpr::optionalText(object, "unavailable_reason");
    catalog.purchaseIntentPolicy = mpr::optionalText(object, "purchase_intent_policy");
    catalog.transactionLinkSupported = mpr::optionalBool(object, "transaction_link_supported").value_or(false);
    return catalog;
}

PurchaseQuote PurchaseQuote::decode(const Json &value)
{
    const Json &object = mpr::purchaseObject(value);
    PurchaseQuote quote;
    quote.quoteId = mpr::textField(object, "quote_id");
    quote.expiresAt = mpr::dateField(object, "expires_at");
    quote.productId = mpr::textField(object, "product_id");
    quote.channel = mpr::paymentChannel(mpr::member(object, "channel"));
    quote.catalogRevision = mpr::textField(object, "catalog_revision");
    quote.mode = mpr::enumField(MembershipPurchaseWire::kPurchaseModes, mpr::member(object, "mode"));
    quote.allowed = mpr::boolField(object, "allowed");
    quote.legalVersions = mpr::stringMap(mpr::member(object, "legal_versions"));
    quote.price = mpr::money(mpr::member(object, "price"));
    (void)mpr::optionalText(object, "reason");
    if (mpr::has(object, "trial_eligibility"))
        quote.trialEligibility = mpr::enumField(MembershipPurchaseWire::kTrialEligibilities, mpr::member(object, "trial_eligibility"));
    return quote;
}
