/*
 * Checks how posts are created: retries, the rules for their content, posting in a community and
 * entering an activity. All creates go through create(), which takes the token, an optional
 * idempotency key and the path, so a test can change one of these at a time. Results are confirmed
 * by reading back the user's own posts, the feed, the community or the activity. The tests start
 * from a user who has no posts, and counts of other things are compared with a value read
 * beforehand.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class PostCreateTest : public ::testing::Test {
protected:
    // An empty key sends no Idempotency-Key header at all, so two such calls are two separate
    // creates. The community endpoint takes the same kind of body, which is why the path is a
    // parameter.
    Answer create(const Json &body, const QString &token, const QByteArray &key = {},
        const QString &path = QStringLiteral("/api/v1/posts"))
    {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!key.isEmpty())
            headers.append({"Idempotency-Key", key});
        return harness.call("POST", path, body, token, headers);
    }
    // Counts the items of a single page, so the result is right only up to 50 posts.
    qint64 myPostCount(const QString &token)
    {
        return qint64(harness.call("GET", QStringLiteral("/api/v1/me/posts?limit=50"), nullptr, token).data()["items"].size());
    }

    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
    const QString creator = harness.tokenFor(10004);
};

TEST_F(PostCreateTest, ARetriedCreateWithTheSameKeyMakesOnePost)
{
    const Json body{{"post_type", "personal"}, {"content", "  周末去了植物园，花都开了。  "}, {"topic_ids", {5, 2}},
        {"location_text", " 上海·辰山 "}, {"show_location", true}};
    // Text and location lose their outer spaces. The topics are sent as 5 then 2 and come back
    // with 5 first, so they keep the order of the request and are not sorted by id.
    const Answer first = create(body, user, "publish-1");
    ASSERT_EQ(first.code(), 0) << first.body.constData();
    const Json &post = first.data();
    EXPECT_EQ(post["content"], "周末去了植物园，花都开了。");
    EXPECT_EQ(post["post_type"], "personal");
    EXPECT_EQ(post["author"]["id"], 10001);
    EXPECT_EQ(post["creator_id"], nullptr);
    EXPECT_EQ(post["location_text"], "上海·辰山");
    EXPECT_EQ(post["topics"].size(), 2u);
    EXPECT_EQ(post["topics"][0]["id"], 5);

    // The retry returns the post that was already made, with the same id, and the user still has
    // one.
    const Answer again = create(body, user, "publish-1");
    EXPECT_EQ(again.data()["id"], post["id"]);
    EXPECT_EQ(myPostCount(user), 1);
    // The same key with another body is another intent and is refused, not published.
    Json other = body;
    other["content"] = "另一条";
    EXPECT_EQ(create(other, user, "publish-1").code(), 42209);
    EXPECT_EQ(myPostCount(user), 1);
    // The new post leads the discovery feed.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/feeds/discovery")).data()["items"][0]["id"], post["id"]);
}

TEST_F(PostCreateTest, TheRulesOfAPostAreCheckedBeforeAnythingIsStored)
{
    struct Case {
        const char *name;
        Json body;
        QString token;
        int status;
        qint64 code;
    };
    // One character over the limit, each a single UTF-16 unit, so the length is 5001 in either way
    // of counting.
    const QString longText(5001, QChar(u'字'));
    // "creator work in an activity" uses the creator's token so that the role check passes and the
    // activity rule is what refuses it; with the user's token it would stop at 403 like the case
    // before. Malformed values give 400, topics and pictures that cannot be used give 422, and an
    // unknown activity gives 404.
    const QList<Case> cases{
        {"empty content", Json{{"content", "   "}}, user, 400, 40001},
        {"too long", Json{{"content", longText.toStdString()}}, user, 400, 40001},
        {"unknown post type", Json{{"post_type", "video"}, {"content", "x"}}, user, 400, 40001},
        {"creator work by a user", Json{{"post_type", "creator"}, {"content", "x"}}, user, 403, 40301},
        {"creator work in an activity", Json{{"post_type", "creator"}, {"content", "x"}, {"activity_id", 401}}, creator, 422,
            42201},
        {"unknown topic", Json{{"content", "x"}, {"topic_ids", {999}}}, user, 422, 42201},
        {"four topics", Json{{"content", "x"}, {"topic_ids", {1, 2, 3, 4}}}, user, 422, 42201},
        {"topics not a list", Json{{"content", "x"}, {"topic_ids", "1"}}, user, 400, 40001},
        {"unknown picture", Json{{"content", "x"}, {"asset_ids", {"src_nope"}}}, user, 422, 42201},
        {"ended activity", Json{{"content", "x"}, {"activity_id", 403}}, user, 422, 42201},
        {"unknown activity", Json{{"content", "x"}, {"activity_id", 499}}, user, 404, 40401},
        {"location too long", Json{{"content", "x"}, {"location_text", QString(51, QChar(u'地')).toStdString()}}, user, 400,
            40001},
        {"not an object", Json::array({1}), user, 400, 40001},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = create(item.body, item.token);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_EQ(answer.code(), item.code);
        EXPECT_FALSE(answer.envelope["message"].get<std::string>().empty());
    }
    // No case left a post behind, not even one whose fault lay in only a single field.
    EXPECT_EQ(myPostCount(user), 0);
}

TEST_F(PostCreateTest, ACommunityPostNeedsMembershipAndCountsInTheCommunity)
{
    // Fetches the community anew on each call, so the count can be read before and after the post.
    const auto community = [this](qint64 id) {
        return harness.call("GET", QStringLiteral("/api/v1/communities/%1").arg(id), nullptr, user).data();
    };
    const Json body{{"content", "第一次发帖，请多指教"}};
    // 10001 is not a member of 204.
    const Answer refused = create(body, user, {}, QStringLiteral("/api/v1/communities/204/posts"));
    EXPECT_EQ(refused.status, 403);
    // A community that does not exist gives 404, while 204 exists but refuses those who have not
    // joined.
    EXPECT_EQ(create(body, user, {}, QStringLiteral("/api/v1/communities/299/posts")).status, 404);

    const qint64 posts = community(201)["post_count"].get<qint64>();
    const Answer created = create(body, user, "c-1", QStringLiteral("/api/v1/communities/201/posts"));
    ASSERT_EQ(created.code(), 0) << created.body.constData();
    EXPECT_EQ(created.data()["community"]["id"], 201);
    EXPECT_EQ(created.data()["community"]["name"], "山野摄影社");
    // Compared with the count read before the post, so the test does not depend on how many posts
    // the sample data holds.
    EXPECT_EQ(community(201)["post_count"], posts + 1);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/communities/201/posts")).data()["items"][0]["id"],
        created.data()["id"]);
}

TEST_F(PostCreateTest, AnActivityTakesOneEntryPerUserAndNamesTheFirst)
{
    const Answer entry = create(Json{{"content", "夏天的第一杯冰咖啡"}, {"activity_id", 401}}, user);
    ASSERT_EQ(entry.code(), 0) << entry.body.constData();
    // The request named no topic; the server added topic 14 because of the activity.
    EXPECT_EQ(entry.data()["topics"][0]["id"], 14) << "the participation topic comes first";

    // The text differs and no key is sent, so this is a new attempt and not a retry. The refusal
    // carries the id of the first entry in its data, which lets a client lead the user to it.
    const Answer second = create(Json{{"content", "再投一次"}, {"activity_id", 401}}, user);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.code(), 40905);
    EXPECT_EQ(second.envelope["data"]["current_entry_post_id"], entry.data()["id"]);

    // The activity reports the same entry for this user and closes participation, so a client can
    // know this before it sends a second post.
    const Json activity = harness.call("GET", QStringLiteral("/api/v1/activities/401"), nullptr, user).data();
    EXPECT_EQ(activity["current_entry_post_id"], entry.data()["id"]);
    EXPECT_EQ(activity["can_participate"], false);
}

} // namespace
