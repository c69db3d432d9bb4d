/*
 * Checks that a display catalog is accepted or refused as a whole, and how prices are looked up
 * once it is accepted. Small builders make plans, prices and catalogs from Json values, so a test
 * can put a wrong type in almost any place. The refusal test spoils one catalog per row; the other
 * test decodes accepted catalogs and asks them for prices. A missing price does not refuse a
 * catalog but is reported by hasMissingPrices.
 */
#include "api/client/api_exception.h"
#include "api/membership/membership_display_catalog.h"

#include <gtest/gtest.h>

namespace {

Json displayPlan(const char *code, Json months, Json price)
{
    Json plan { { "code", code }, { "months", std::move(months) } };
    // A discarded price leaves the key out, which differs from a null price stored in the plan.
    if (!price.is_discarded())
        plan["price"] = std::move(price);
    return plan;
}

// minorUnits is Json so that 0, -5 or 18.5 reach the decoder unconverted.
Json cny(Json minorUnits, const char *currency = "CNY")
{
    return Json { { "minor_units", std::move(minorUnits) }, { "currency", currency } };
}

Json displayCatalog(Json plans, Json revision = "rev-1")
{
    return Json { { "catalog_revision", std::move(revision) }, { "plans", std::move(plans) } };
}

Json threePlans()
{
    return Json::array({ displayPlan("membership_month", 1, cny(1800)), displayPlan("membership_quarter", 3, cny(4800)),
        displayPlan("membership_year", 12, cny(16800)) });
}

const Json kNoPrice = Json(Json::value_t::discarded);

TEST(MembershipDisplayCatalogTest, RefusesAnyIncompleteCatalogWhole)
{
    // Adds a fourth plan after three valid ones, so one bad entry at the end must still refuse the
    // others.
    const auto withPlan = [](Json plan) {
        Json plans = threePlans();
        plans.push_back(std::move(plan));
        return displayCatalog(std::move(plans));
    };
    // Swaps one plan: 0 is the month, 1 the quarter and 2 the year.
    const auto replacing = [](std::size_t at, Json plan) {
        Json plans = threePlans();
        plans[at] = std::move(plan);
        return displayCatalog(std::move(plans));
    };
    // months must be a positive JSON integer, so 1.0 is refused as a float, and it must fit a
    // known code: a quarter of 1 month fails. Codes may not repeat. The largest amount is 2^53 -
    // 1, so 9007199254740992, which is 2^53, is the first value past it. The currency must be CNY
    // in capitals.
    const std::vector<std::pair<const char *, Json>> refused = {
        { "not an object", Json::array() },
        { "null data", Json() },
        { "plans missing", Json { { "catalog_revision", "rev-1" } } },
        { "plans not a list", displayCatalog(Json::object()) },
        { "a plan not an object", withPlan(Json("membership_week")) },
        { "blank code", withPlan(displayPlan("  ", 1, cny(100))) },
        { "code not text", withPlan(Json { { "code", 7 }, { "months", 1 } }) },
        { "repeated month", withPlan(displayPlan("membership_month", 1, cny(1800))) },
        { "quarter of one month", replacing(1, displayPlan("membership_quarter", 1, cny(4800))) },
        { "months zero", withPlan(displayPlan("membership_week", 0, cny(100))) },
        { "months negative", withPlan(displayPlan("membership_week", -1, cny(100))) },
        { "months with a fraction", replacing(0, displayPlan("membership_month", 1.0, cny(1800))) },
        { "months as text", replacing(0, displayPlan("membership_month", "1", cny(1800))) },
        { "months missing", withPlan(Json { { "code", "membership_week" } }) },
        { "zero minor units", replacing(0, displayPlan("membership_month", 1, cny(0))) },
        { "negative minor units", replacing(0, displayPlan("membership_month", 1, cny(-5))) },
        { "minor units with a fraction", replacing(0, displayPlan("membership_month", 1, cny(18.5))) },
        { "minor units past the safe range", replacing(0, displayPlan("membership_month", 1, cny(9007199254740992LL))) },
        { "US dollars", replacing(0, displayPlan("membership_month", 1, cny(1800, "USD"))) },
        { "lower-case currency", replacing(0, displayPlan("membership_month", 1, cny(1800, "cny"))) },
        { "blank currency", replacing(0, displayPlan("membership_month", 1, cny(1800, " "))) },
        { "price not an object", replacing(0, displayPlan("membership_month", 1, Json(1800))) },
        { "blank revision", displayCatalog(threePlans(), "  ") },
        { "revision missing", Json { { "plans", threePlans() } } },
        { "revision not text", displayCatalog(threePlans(), 3) },
    };
    for (const auto &[name, data] : refused) {
        SCOPED_TRACE(name);
        try {
            (void)MembershipDisplayCatalog::decode(data);
            ADD_FAILURE() << "accepted " << data.dump();
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), QStringLiteral("会员展示价格响应不完整，请重新获取"));
        }
    }
}

TEST(MembershipDisplayCatalogTest, KeepsPlansInServerOrderAndTellsMissingPrices)
{
    Json plans = threePlans();
    // membership_week lasts 1 month here, just like membership_month: codes must be unique, month
    // counts need not be.
    plans.push_back(displayPlan("membership_week", 1, cny(500)));
    const MembershipDisplayCatalog all = MembershipDisplayCatalog::decode(displayCatalog(plans));
    EXPECT_EQ(all.catalogRevision, QStringLiteral("rev-1"));
    ASSERT_EQ(all.plans.size(), 4);
    EXPECT_EQ(all.plans[3].code, QStringLiteral("membership_week")) << "an unknown code is accepted";
    EXPECT_EQ(all.priceFor(QStringLiteral("membership_quarter")), MembershipMoney::make(4800, QStringLiteral("CNY")));
    EXPECT_FALSE(all.hasMissingPrices());

    // The year plan stays in the list without a price: the catalog decodes, the lookup is empty
    // and the missing price is reported.
    Json yearless = threePlans();
    yearless[2] = displayPlan("membership_year", 12, kNoPrice);
    const MembershipDisplayCatalog noYear = MembershipDisplayCatalog::decode(displayCatalog(yearless));
    EXPECT_FALSE(noYear.priceFor(QStringLiteral("membership_year")));
    EXPECT_TRUE(noYear.hasMissingPrices());
    yearless[2]["price"] = nullptr;
    EXPECT_TRUE(MembershipDisplayCatalog::decode(displayCatalog(yearless)).hasMissingPrices()) << "a null price is none";

    // The only listed plan has a price, yet prices count as missing because the quarter and year
    // plans are not there. Looking up a code outside the catalog gives an empty price instead of a
    // failure.
    const MembershipDisplayCatalog monthOnly = MembershipDisplayCatalog::decode(
        displayCatalog(Json::array({ displayPlan("membership_month", 1, cny(1800)) })));
    EXPECT_TRUE(monthOnly.hasMissingPrices());
    EXPECT_FALSE(monthOnly.priceFor(QStringLiteral("membership_week")));
}

} // namespace
