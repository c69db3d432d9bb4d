/*
 * Turns a table of JSON notifications into NotificationItem values and checks the route that
 * resolveNotificationDestination gives for them. One parameterized test runs once per row, so a
 * new case means a new row and no new code. The number at the start of a row's name is the rule it
 * exercises, and rules are tried in that order with the first match deciding. Several rows
 * therefore carry fields that would also satisfy a later rule, to pin the order down. std::nullopt
 * stands for a notification that leads nowhere.
 */
#include "api/notification/notification_records.h"
#include "viewmodels/messages/notification_destination.h"

#include <gtest/gtest.h>

namespace {

// One row of the table. The strings are raw pointers, so they must outlive the row; string
// literals do, and the row stays cheap to copy into the test parameter.
struct DestinationCase {
    const char *name;
    const char *json;
    // std::nullopt expects no destination at all, which is a different result from an empty route.
    std::optional<QString> path;
};

// googletest finds this overload by argument-dependent lookup and uses it to describe the
// parameter of a failing test. Without it the report would show the bytes of the struct, and the
// generated test names carry no more than an index.
void PrintTo(const DestinationCase &row, std::ostream *out)
{
    *out << row.name;
}

class NotificationDestinationTest : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(NotificationDestinationTest, LeadsWhereTheFirstMatchingRuleSays)
{
    const DestinationCase &row = GetParam();
    EXPECT_EQ(resolveNotificationDestination(NotificationItem::fromJson(Json::parse(row.json))), row.path);
}

const QString kNoDestinationMarker;

// Rows that fit two rules are the ones guarding the order. "membership.expired" about a user gives
// no destination by rule 1, while the same event with post 5 reaches rule 7 and gives
// "/membership", not "/posts/5". Rule 8 needs both context ids and a comment id above zero: 12 and
// 34 give "/posts/12?comment_id=34", but a comment id of 0 falls through to "/posts/12". The
// booking row passes its id as the string "88", so textual ids must parse too. Tests are named by
// index because row names contain spaces, which googletest does not accept.
INSTANTIATE_TEST_SUITE_P(Rules, NotificationDestinationTest,
    ::testing::Values(
        DestinationCase{"1 membership about a user", R"({"event_type":"membership.expired","target_type":"user","target_id":3})", std::nullopt},
        DestinationCase{"1 any membership event", R"({"event_type":"membership.other","target_type":"user","target_id":3})", std::nullopt},
        DestinationCase{"2 provider bound", R"({"event_type":"security.provider.bound"})", QStringLiteral("/mine/security")},
        DestinationCase{"2 new device", R"({"event_type":"security.new_device.login","target_type":"post","target_id":4})", QStringLiteral("/mine/security")},
        DestinationCase{"2 wins over a comment context", R"({"event_type":"security.password.changed","context_post_id":12,"context_comment_id":34})", QStringLiteral("/mine/security")},
        DestinationCase{"3 support", R"({"event_type":"membership.support.updated"})", QStringLiteral("/membership/support")},
        DestinationCase{"4 refund", R"({"event_type":"membership.refund.changed"})", QStringLiteral("/membership/orders")},
        DestinationCase{"5 entitlement changed", R"({"event_type":"membership.entitlement.changed"})", QStringLiteral("/membership/orders")},
        DestinationCase{"6 entitlement received", R"({"event_type":"membership.entitlement.received"})", QStringLiteral("/membership")},
        DestinationCase{"7 wins over the post target", R"({"event_type":"membership.expired","target_type":"post","target_id":5})", QStringLiteral("/membership")},
        DestinationCase{"8 post at a comment", R"({"target_type":"post","target_id":12,"context_post_id":12,"context_comment_id":34})", QStringLiteral("/posts/12?comment_id=34")},
        DestinationCase{"8 needs both context ids", R"({"target_type":"post","target_id":12,"context_post_id":12})", QStringLiteral("/posts/12")},
        DestinationCase{"8 not for a zero comment", R"({"target_type":"post","target_id":12,"context_post_id":12,"context_comment_id":0})", QStringLiteral("/posts/12")},
        DestinationCase{"9 no target id", R"({"target_type":"post"})", std::nullopt},
        DestinationCase{"9 zero target id", R"({"target_type":"report","target_id":0})", std::nullopt},
        DestinationCase{"9 negative target id", R"({"target_type":"post","target_id":-1})", std::nullopt},
        DestinationCase{"10 booking", R"({"target_type":"companion_booking","target_id":"88"})", QStringLiteral("/companion/bookings/88")},
        DestinationCase{"11 replacement", R"({"target_type":"companion_replacement","target_id":2})", QStringLiteral("/companion/replacements")},
        DestinationCase{"12 delegate", R"({"target_type":"companion_delegate","target_id":2})", QStringLiteral("/companion/delegates")},
        DestinationCase{"13 manager invitation", R"({"target_type":"creator_manager_invitation","target_id":2})", QStringLiteral("/mine/creator-managers")},
        DestinationCase{"14 report", R"({"target_type":"report","target_id":15})", QStringLiteral("/mine/reports/15")},
        DestinationCase{"15 moderation case", R"({"target_type":"community_moderation_case","target_id":16})", QStringLiteral("/mine/content-dispositions/16")},
        DestinationCase{"16 post", R"({"target_type":"post","target_id":17})", QStringLiteral("/posts/17")},
        DestinationCase{"17 community without event", R"({"target_type":"community","target_id":9})", QStringLiteral("/communities/9")},
        DestinationCase{"18 announcement", R"({"target_type":"announcement","target_id":19})", QStringLiteral("/announcements/19")},
        DestinationCase{"19 activity", R"({"target_type":"activity","target_id":20})", QStringLiteral("/activities/20")},
        DestinationCase{"20 creator", R"({"target_type":"creator","target_id":21})", QStringLiteral("/creators/21")},
        DestinationCase{"21 user", R"({"target_type":"user","target_id":22})", QStringLiteral("/users/22/profile")},
        DestinationCase{"22 companion order", R"({"target_type":"companion_order","target_id":7})", std::nullopt},
        DestinationCase{"22 no target type", R"({"target_id":7})", std::nullopt},
        DestinationCase{"case-sensitive texts", R"({"event_type":"Security.provider.bound","target_type":"Post","target_id":7})", std::nullopt}),
    [](const ::testing::TestParamInfo<DestinationCase> &info) { return "case" + std::to_string(info.index); });

} // namespace
