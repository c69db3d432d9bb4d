/*
 * Checks the home answer and the creator hall summaries through REST calls against seeded data.
 * The largest test compares the served home with one built by new presenters and a new home
 * resource on the same database, for several viewers and after each write, so that an outdated or
 * mixed-up kept answer shows at once. Some writes go through the API and others straight to the
 * database. The remaining tests fix the content of the recommended and category homes and the
 * sign-in and publishing figures of creators.
 */
#include "api/creator/creator_presenter.h"
#include "api/home/home_resource.h"
#include "api/post/post_presenter.h"
#include "app/local_platform.h"
#include "core/server_context.h"
#include "store/database.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// The token comes from the harness, so the harness must stay declared first.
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
    // Sizes are asserted before items are read by index, because a shorter list would otherwise be
    // read past its end.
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

// The kept answers under writes of every kind the home shows: each viewer's answer is what a home with nothing
// kept builds from the same database, after each write.
TEST_F(HomeTest, KeptAnswersEqualFreshBuildsAfterEveryWrite)
{
    ServerContext &context = harness.platform().context();
    // 10001 makes all the API writes below. The others are there to show that this person's likes
    // and follows do not leak into their answers.
    const QList<qint64> viewers{10001, 10002, 10005, 0}; // 0: nobody signed in
    QHash<qint64, QString> tokens;
    for (const qint64 viewer : viewers)
        tokens.insert(viewer, viewer > 0 ? harness.tokenFor(viewer) : QString());
    const QStringList paths{QStringLiteral("/api/v1/home"), QStringLiteral("/api/v1/home?category=food")};
    // Compares three results for each path and viewer: a fresh build, the same build with its
    // creators and posts presented again for that viewer, and the answer served over REST. The
    // presenters and the resource are created anew in each round, so they carry nothing over from
    // an earlier one.
    const auto compare = [&](const char *after) {
        SCOPED_TRACE(after);
        CreatorPresenter creators(context);
        PostPresenter posts(context);
        HomeResource fresh(context, creators, posts);
        for (const QString &path : paths) {
            // A path without a category must give the same home as the category named recommend.
            const QString category = path.contains(u"food") ? QStringLiteral("food") : QStringLiteral("recommend");
            for (const qint64 viewer : viewers) {
                SCOPED_TRACE(viewer);
                const QByteArray built = fresh.data(category, viewer);
                // The flags laid over the shared answer, byte for byte as the presenters write them for this viewer.
                Json expected = Json::parse(built.toStdString());
                QList<qint64> creatorIds;
                QList<qint64> postIds;
                for (const Json &creator : expected["featured_creators"])
                    creatorIds.append(creator["id"].get<qint64>());
                for (const Json &post : expected["new_creator_posts"])
                    postIds.append(post["id"].get<qint64>());
                // The ids are collected in the order of the answer, so presenting them again
                // replaces only the items' content and not their order.
                expected["featured_creators"] = creators.present(creatorIds, viewer);
                expected["new_creator_posts"] = posts.present(postIds, viewer);
                // Compares text, so the order of keys and the formatting count too, not just the
                // values.
                EXPECT_EQ(built.toStdString(), expected.dump());
                const Answer kept = harness.call("GET", path, nullptr, tokens.value(viewer));
                // Inside the lambda a failed ASSERT leaves only this round; the test itself goes
                // on with the next write.
                ASSERT_EQ(kept.code(), 0);
                EXPECT_EQ(kept.data(), expected);
            }
        }
    };
    // A round before any write makes the server answer every path for every viewer once, so the
    // later writes meet answers that may already be kept.
    compare("nothing");
    const QString first = tokens.value(10001);
    struct Write {
        const char *name;
        QByteArray method;
        QString path;
    };
    // The last three writes undo the first three, so each flag is seen both appearing and
    // disappearing. All of them concern post 32 or its author 10010.
    const QList<Write> writes{
        {"a like", "PUT", QStringLiteral("/api/v1/posts/32/like")},
        {"a bookmark", "PUT", QStringLiteral("/api/v1/posts/32/bookmark")},
        {"a follow", "PUT", QStringLiteral("/api/v1/me/followed-creators/10010")},
        {"a like taken back", "DELETE", QStringLiteral("/api/v1/posts/32/like")},
        {"a bookmark taken back", "DELETE", QStringLiteral("/api/v1/posts/32/bookmark")},
        {"a follow taken back", "DELETE", QStringLiteral("/api/v1/me/followed-creators/10010")},
    };
    for (const Write &write : writes) {
        ASSERT_EQ(harness.call(write.method, write.path, nullptr, first).code(), 0) << write.name;
        compare(write.name);
    }
    // Writes past the REST API: a post's text, a creator's figures, a published post leaving, an author's name.
    context.db.run("UPDATE posts SET title = '改过的标题', view_count = view_count + 5 WHERE id = 32");
    compare("a post changed");
    context.db.run("UPDATE creators SET follower_count = follower_count + 1000 WHERE id = 10005");
    compare("a creator changed");
    // A hidden post must drop out of the lists, so this changes which posts are shown and not only
    // their fields.
    context.db.run("UPDATE posts SET status = 'hidden' WHERE id = 32");
    compare("a post hidden");
    context.db.run("UPDATE users SET nickname = '新名字' WHERE id = 10010");
    compare("a nickname changed");
}

TEST_F(HomeTest, ACategoryShowsItsOwnCreatorsPostsAndOperations)
{
    const Json food = harness.call("GET", QStringLiteral("/api/v1/home?category=food"), nullptr, user).data();
    // The category narrows the creators, posts and operations, but the row of categories stays
    // complete at nine.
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
    // An unknown category is an error and not an empty home.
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
    // Looked up by creator id, so the checks do not depend on the order of the answer.
    QHash<qint64, Json> byCreator;
    for (const Json &item : items)
        byCreator.insert(item["creator_id"].get<qint64>(), item);
    // The validity goes with the bucket: 60 seconds for the recent sign-in of 10004, and 0 for
    // 10007, who has none.
    EXPECT_EQ(byCreator[10004]["recent_login"]["bucket"], "within_15m");
    EXPECT_EQ(byCreator[10004]["recent_login"]["valid_for_seconds"], 60);
    EXPECT_EQ(byCreator[10012]["recent_login"]["bucket"], "within_30m");
    EXPECT_EQ(byCreator[10007]["recent_login"]["bucket"], "none");
    EXPECT_EQ(byCreator[10007]["recent_login"]["valid_for_seconds"], 0);
    const Json &activity = byCreator[10004]["activity"];
    // The shorter period lies within the longer one, so the 4 posts of the last 7 days are among
    // the 6 of the last 30.
    EXPECT_EQ(activity["published_posts_30d"], 6);
    EXPECT_EQ(activity["published_posts_7d"], 4);
    EXPECT_EQ(activity["latest_post_state"], "available");
    EXPECT_EQ(activity["latest_post"]["id"], 1);

    // A sign-in of a creator counts as recent.
    (void)harness.tokenFor(10007);
    const Json signedIn = harness.call("GET", QStringLiteral("/api/v1/creator-hall-summaries?creator_ids=10007"), nullptr, user).data();
    EXPECT_EQ(signedIn["items"][0]["recent_login"]["bucket"], "within_15m");
    // Activity is left out of the item altogether unless the query asks for it.
    EXPECT_FALSE(signedIn["items"][0].contains("activity"));
    // An empty list, a word and a negative number are all refused. In the last case the valid 1
    // does not save the list, so one bad id refuses the whole call.
    for (const char *bad : {"", "abc", "1,-2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/creator-hall-summaries?creator_ids=") + QLatin1String(bad)).code(),
            40001);
    }
}

} // namespace
