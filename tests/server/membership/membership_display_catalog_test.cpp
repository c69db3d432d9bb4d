/*
 * Reads the membership display catalog as a signed-in user and checks its revision, its three
 * plans in order and their prices.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

TEST(MembershipDisplayCatalogServerTest, ListsTheThreeCyclesInCnyUnderOneRevision)
{
    PlatformHarness harness;
    const Json catalog = harness.call("GET", QStringLiteral("/api/v1/membership/display-catalog"), nullptr,
        harness.tokenFor(10002)).data();
    EXPECT_FALSE(json::string(catalog, "catalog_revision").value_or(QString()).trimmed().isEmpty());
    // Stops the test on any other size, since the loop below indexes plans 0 to 2.
    ASSERT_EQ(catalog["plans"].size(), 3u);
    const std::vector<std::pair<const char *, int>> cycles { { "membership_month", 1 }, { "membership_quarter", 3 },
        { "membership_year", 12 } };
    for (std::size_t i = 0; i < cycles.size(); ++i) {
        SCOPED_TRACE(cycles[i].first);
        const Json &plan = catalog["plans"][i];
        EXPECT_EQ(plan["code"], cycles[i].first);
        EXPECT_EQ(plan["months"], cycles[i].second);
        EXPECT_EQ(plan["price"]["currency"], "CNY");
        // Only a positive amount is required, so prices can change without touching this test.
        EXPECT_GT(plan["price"]["minor_units"].get<qint64>(), 0);
    }
}

} // namespace
