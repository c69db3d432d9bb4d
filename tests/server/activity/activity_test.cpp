/*
 * Reads sample activities over the HTTP interface as four kinds of viewer: a user who may join,
 * one who already has, one who comes too late and a visitor without a token. The viewer decides
 * the participation fields, so the same activity is fetched repeatedly with different tokens.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

TEST(ActivityTest, AnActivityNamesItsTopicsRulesAndWhetherTheViewerMayJoin)
{
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
    const Answer answer = harness.call("GET", QStringLiteral("/api/v1/activities/401"), nullptr, user);
    // Stops here on a refusal, since the lines below index into the data.
    ASSERT_EQ(answer.code(), 0);
    const Json &activity = answer.data();
    EXPECT_EQ(activity["title"], "夏日随手拍");
    EXPECT_EQ(activity["lifecycle_state"], "active");
    ASSERT_EQ(activity["topics"].size(), 3u);
    EXPECT_EQ(activity["topics"][0], (Json{{"id", 14}, {"name", "夏日随手拍"}, {"sort_order", 0}, {"role", "participation"}}));
    EXPECT_EQ(activity["rules"].size(), 3u);
    EXPECT_TRUE(activity["rules"][0]["content"].is_string());
    EXPECT_EQ(activity["can_participate"], true);
    // A JSON null equals nullptr, so no entry and no block reason are both expected as null.
    EXPECT_EQ(activity["current_entry_post_id"], nullptr);
    EXPECT_EQ(activity["participation_block_reason"], nullptr);
    // The time must be written with its offset, not in UTC form.
    EXPECT_TRUE(activity["starts_at"].get<std::string>().ends_with("+08:00"));

    // 10006 joined already; the ended activity takes nobody; a visitor is asked to sign in.
    const Json entered = harness.call("GET", QStringLiteral("/api/v1/activities/401"), nullptr, harness.tokenFor(10006)).data();
    EXPECT_EQ(entered["current_entry_post_id"], 14);
    EXPECT_EQ(entered["can_participate"], false);
    const Json ended = harness.call("GET", QStringLiteral("/api/v1/activities/403"), nullptr, user).data();
    EXPECT_EQ(ended["lifecycle_state"], "ended");
    EXPECT_EQ(ended["can_participate"], false);
    EXPECT_EQ(ended["participation_block_reason"], "活动已结束");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/activities/401")).data()["participation_block_reason"], "登录后参与活动");
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/activities/499")).status, 404);
    // An id that is not a number gets the same answer as an unknown one.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/activities/abc")).status, 404);
}

} // namespace
