/*
 * Checks the bookings list under both scopes: the buyer's own bookings split into status groups,
 * and the requests that approved staff may claim. The ids helper walks the pages and keeps just
 * the ids, so order and content are compared together. Group sizes are summed and held against the
 * unfiltered list, and the claimable list is held against the open requests.
 */
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kListBuyer = 10012;
constexpr qint64 kListStaff = 10006;

class CompanionBookingsListTest : public ::testing::Test {
protected:
    // Collects the ids over all pages in the order served; pages, when given, receives how many
    // pages that took.
    std::vector<std::string> ids(const QString &query, qint64 userId, int *pages = nullptr)
    {
        std::vector<std::string> found;
        for (const Json &item : calls.all(QStringLiteral("/bookings?") + query, userId, 0, pages))
            found.push_back(item["id"]);
        return found;
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

TEST_F(CompanionBookingsListTest, EveryStatusGroupListsItsOwnBookings)
{
    struct Case {
        const char *query;
        std::vector<std::string> ids;
    };
    const std::vector<Case> cases {
        { "scope=buyer&status_group=matching", { "cb-6801", "cb-6802", "cb-6803", "cb-6804", "cb-6805" } },
        { "scope=buyer&status_group=payment", { "cb-6806", "cb-6807" } },
        // With one of the staff member's sample orders, whose buyer he is too.
        { "scope=buyer&status_group=upcoming", { "cb-6808", "cb-6809", "cb-6810", "cb-5104" } },
        { "scope=buyer&status_group=serving", { "cb-6812", "cb-6813" } },
        { "scope=buyer&status_group=completed", { "cb-6814", "cb-6816", "cb-6817", "cb-6818", "cb-6819" } },
        // The completed booking under dispute is after-sales, not completed.
        { "scope=buyer&status_group=after_sales", { "cb-6820" } },
        { "scope=buyer&status_group=closed", { "cb-6811", "cb-6815", "cb-6821", "cb-6822" } },
    };
    size_t listed = 0;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.query);
        EXPECT_EQ(ids(QString::fromLatin1(item.query), kListBuyer), item.ids);
        // Ends at 23, from 5 + 2 + 4 + 2 + 5 + 1 + 4. A booking that fell into no group would
        // break the match with the whole list below.
        listed += item.ids.size();
    }
    // Together the groups are the whole list, which takes two pages.
    int pages = 0;
    EXPECT_EQ(ids(QStringLiteral("scope=buyer&status_group=all"), kListBuyer, &pages).size(), listed);
    EXPECT_EQ(pages, 2);
    const Json first = calls.get(QStringLiteral("/bookings?scope=buyer"), kListBuyer).data();
    EXPECT_EQ(first["items"].size(), 20u);
    // The cursor equals the number of entries already served: 20 on this page, which leaves 3 of
    // the 23 for the second.
    EXPECT_EQ(first["next_cursor"], "20");
    EXPECT_EQ(first["items"][1]["product_title"], "<b>夜场</b>烟花观赏 · 陪同");
}

TEST_F(CompanionBookingsListTest, TheClaimableListIsTheOpenRequestsOfApprovedStaff)
{
    const std::vector<Json> open = calls.all(QStringLiteral("/open-requests"), kListStaff);
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(open.empty());
    // Whatever status group is asked for, one list of every claimable booking, each offering the claim.
    for (const char *query : { "scope=available", "scope=available&status_group=payment" }) {
        SCOPED_TRACE(query);
        const std::vector<Json> available = calls.all(QStringLiteral("/bookings?") + QLatin1String(query), kListStaff);
        // Equal sizes are needed before the loop indexes both lists by the same i.
        ASSERT_EQ(available.size(), open.size());
        for (size_t i = 0; i < open.size(); ++i) {
            EXPECT_EQ(available[i]["id"], open[i]["id"]);
            EXPECT_EQ(available[i]["status"], "MATCHING");
            EXPECT_EQ(available[i]["viewer_role"], "provider");
            EXPECT_EQ(available[i]["allowed_actions"], Json::array({ "claim" }));
        }
    }
    int pages = 0;
    // Asks for pages of two, so more than one page needs at least three open requests.
    EXPECT_EQ(calls.all(QStringLiteral("/bookings?scope=available"), kListStaff, 2, &pages).size(), open.size());
    EXPECT_GT(pages, 1);
    // Nobody else may claim them.
    EXPECT_TRUE(calls.all(QStringLiteral("/bookings?scope=available"), 10001).empty());
}

TEST_F(CompanionBookingsListTest, RefusesWhatItCannotList)
{
    // The row expecting 0 is an accepted call: the same account with history only is refused the
    // claimable list but may read its own bookings.
    calls.expectAnswers({
        { "an unknown status group", "GET", QStringLiteral("/bookings?scope=buyer&status_group=later"), nullptr, kListBuyer, 40001 },
        { "an unknown scope", "GET", QStringLiteral("/bookings?scope=everyone"), nullptr, kListBuyer, 40001 },
        { "claimable bookings with history only", "GET", QStringLiteral("/bookings?scope=available"), nullptr, 10007, 40320 },
        { "own bookings with history only", "GET", QStringLiteral("/bookings?scope=buyer"), nullptr, 10007, 0 },
        { "with the service off", "GET", QStringLiteral("/bookings?scope=buyer"), nullptr, 10009, 40320 },
    });
}

} // namespace
