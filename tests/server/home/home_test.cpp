#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class HomeTest : public ::testing::Test {
protected:
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
};

TEST_F(HomeTest, TheRecommendedHomeHoldsTabsBannersCreatorsAndPosts)
{
    const Answer answer = harness.call("GET", QStringLiteral("/api/v1/home?comment_presentation=v2"), nullptr, user);
    ASSERT_EQ(answer.code(), 0);
    const Json &home = answer.data();
    ASSERT_EQ(home["categories"].size(), 9u);
    EXPECT_EQ(home["categories"][0], (Json{{"code", "photography"}, {"name", "摄影"}}));
    EXPECT_EQ(home["categories"][8]["name"], "音乐");
    ASSERT_EQ(home["banners"].size(), 3u);
    EXPECT_EQ(home["banners"][0]["target_type"], "activity");
    EXPECT_EQ(home["banners"][0]["activity_id"], 401);
    EXPECT_EQ(home["banners"][1]["creator_id"], 10004);
    EXPECT_EQ(home["banners"][2]["target_value"], "https://www.marovane.com/community-guidelines");
    EXPECT_EQ(home["category_operations"].size(), 1u);
    ASSERT_EQ(home["featured_creators"].size(), 5u);
    EXPECT_EQ(home["featured_creators"][0]["id"], 10004);
    EXPECT_EQ(home["featured_creators"][0]["is_following"], true);
    EXPECT_EQ(home["featured_creators"][1]["id"], 10006);
    ASSERT_EQ(home["new_creator_posts"].size(), 10u);
    const Json &post = home["new_creator_posts"][0];
    EXPECT_EQ(post["id"], 32);
    EXPECT_EQ(post["creator_id"], 10010);
    EXPECT_FALSE(post["cover_url"].get<std::string>().empty());
    EXPECT_EQ(home["comment_presentation"], "v2");

    // Following a creator shows on the next home answer.
    ASSERT_EQ(harness.call("PUT", QStringLiteral("/api/v1/me/followed-creators/10010"), nullptr, user).code(), 0);
    const Json again = harness.call("GET", QStringLiteral("/api/v1/home"), nullptr, user).data();
    EXPECT_EQ(again["new_creator_posts"][0]["is_following"], true);
    EXPECT_EQ(again["featured_creators"][3]["is_following"], true);
}

TEST_F(HomeTest, ACategoryShowsItsOwnCreatorsPostsAndOperations)
{
    const Json food = harness.call("GET", QStringLiteral("/api/v1/home?category=food"), nullptr, user).data();
    EXPECT_EQ(food["categories"].size(), 9u);
    ASSERT_EQ(food["featured_creators"].size(), 1u);
    EXPECT_EQ(food["featured_creators"][0]["id"], 10005);
    EXPECT_EQ(food["new_creator_posts"].size(), 5u);
    for (const Json &post : food["new_creator_posts"])
        EXPECT_EQ(post["author"]["id"], 10005);
    ASSERT_EQ(food["category_operations"].size(), 1u);
    EXPECT_EQ(food["category_operations"][0]["creator_id"], 10005);

    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/home?category=recommend"), nullptr, user).data()["new_creator_posts"].size(),
        10u);
    const Answer unknown = harness.call("GET", QStringLiteral("/api/v1/home?category=knitting"), nullptr, user);
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.code(), 40401);
    // Signed out, the home still answers.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/home")).code(), 0);
}

TEST_F(HomeTest, HallSummariesTellRecentSignInsAndPublishing)
{
    const Answer answer = harness.call(
        "GET", QStringLiteral("/api/v1/creator-hall-summaries?creator_ids=10004,10007,10012,10001&include_activity=true"), nullptr, user);
    ASSERT_EQ(answer.code(), 0);
    const Json &items = answer.data()["items"];
    ASSERT_EQ(items.size(), 3u) << "10001 is no creator";
    QHash<qint64, Json> byCreator;
    for (const Json &item : items)
        byCreator.insert(item["creator_id"].get<qint64>(), item);
    EXPECT_EQ(byCreator[10004]["recent_login"]["bucket"], "within_15m");
    EXPECT_EQ(byCreator[10004]["recent_login"]["valid_for_seconds"], 60);
    EXPECT_EQ(byCreator[10012]["recent_login"]["bucket"], "within_30m");
    EXPECT_EQ(byCreator[10007]["recent_login"]["bucket"], "none");
    EXPECT_EQ(byCreator[10007]["recent_login"]["valid_for_seconds"], 0);
    const Json &activity = byCreator[10004]["activity"];
    EXPECT_EQ(activity["published_posts_30d"], 6);
    EXPECT_EQ(activity["published_posts_7d"], 4);
    EXPECT_EQ(activity["latest_post_state"], "available");
    EXPECT_EQ(activity["latest_post"]["id"], 1);

    // A sign-in of a creator counts as recent.
    (void)harness.tokenFor(10007);
    const Json signedIn = harness.call("GET", QStringLiteral("/api/v1/creator-hall-summaries?creator_ids=10007"), nullptr, user).data();
    EXPECT_EQ(signedIn["items"][0]["recent_login"]["bucket"], "within_15m");
    EXPECT_FALSE(signedIn["items"][0].contains("activity"));
    for (const char *bad : {"", "abc", "1,-2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creator-hall-summaries?creator_ids=") + QLatin1String(bad)).code(),
            40001);
    }
}

} // namespace
