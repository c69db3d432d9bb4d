/*
 * Checks what can be done with posts that already exist: reading them on both API versions,
 * liking, bookmarking, viewing, deleting, and asking for their pictures in bulk. The tests go
 * through the harness and rely on posts and users it starts with, such as post 7, whose author is
 * 10005. Where a request changes something, the test reads the state before it or reads the post
 * again afterwards, so that counts are compared with a starting value and not with fixed numbers.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class PostTest : public ::testing::Test {
protected:
    // Reads one post; without a token the reader is anonymous. The defaults ask for
    // /api/v2/posts/1 when id is 1.
    Answer post(qint64 id, const QString &token = {}, const char *version = "v2")
    {
        return harness.call("GET", QStringLiteral("/api/%1/posts/%2").arg(QLatin1String(version)).arg(id), nullptr, token);
    }

    // Has to stay above reader, whose initialiser calls it.
    PlatformHarness harness;
    const QString reader = harness.tokenFor(10001);
};

TEST_F(PostTest, APostReadsTheSameOnBothVersionsWithItsPicturesAndTheViewersState)
{
    const Answer v2 = post(1, reader);
    ASSERT_EQ(v2.code(), 0);
    const Json &data = v2.data();
    EXPECT_EQ(data["id"], 1);
    EXPECT_EQ(data["author"]["id"], 10004);
    EXPECT_EQ(data["author"]["display_name"], "山野阿青");
    EXPECT_EQ(data["post_type"], "personal") << "an activity entry is never a creator work";
    EXPECT_EQ(data["creator_id"], 10004);
    EXPECT_EQ(data["asset_count"], 3);
    ASSERT_EQ(data["assets"].size(), 3u);
    for (const Json &asset : data["assets"]) {
        // Addresses are absolute and start with the harness's own origin, which is why the origin
        // is cut off below before the picture is requested by its path.
        EXPECT_TRUE(asset["url"].get<std::string>().starts_with(harness.origin().toStdString() + "/media/"));
        EXPECT_FALSE(asset["asset_id"].get<std::string>().empty());
    }
    EXPECT_EQ(data["cover_url"], data["assets"][0]["url"]);
    EXPECT_EQ(data["viewer"]["is_liked"], true) << "10001 follows 10004 and liked the post in the sample world";
    EXPECT_EQ(data["viewer"]["is_bookmarked"], true);
    EXPECT_EQ(data["is_following"], true);
    // The picture itself is served.
    const QString path = QString::fromStdString(data["assets"][0]["url"].get<std::string>()).mid(harness.origin().size());
    const Answer picture = harness.call("GET", path);
    EXPECT_EQ(picture.status, 200);
    EXPECT_TRUE(picture.body.startsWith("\x89PNG"));

    const Answer v1 = post(1, reader, "v1");
    // The two data objects are compared whole, so a field added to, dropped from or changed in one
    // version alone fails here.
    Json withoutTrace = v1.data();
    EXPECT_EQ(withoutTrace, data);
    // Anonymous readers see the post without a viewer of their own.
    EXPECT_EQ(post(1).data()["viewer"]["is_liked"], false);
    EXPECT_EQ(post(999).status, 404);
    EXPECT_EQ(post(999).code(), 40401);
}

TEST_F(PostTest, LikesAndBookmarksAreIdempotentAndCountWhatIsStored)
{
    const qint64 before = post(7, reader).data()["like_count"].get<qint64>();
    const bool likedBefore = post(7, reader).data()["viewer"]["is_liked"].get<bool>();
    // The steps below count from an unliked post. If the reader had liked it already, the first
    // PUT would change nothing and each expected count would be off by one.
    ASSERT_FALSE(likedBefore);
    struct Step {
        QByteArray method;
        bool liked;
        bool changed;
        qint64 count;
    };
    // Each method is sent twice in a row. The first call changes the state and the count, and the
    // repeat succeeds with changed false: from a count of 5 the answers are 6, 6, 5, 5.
    const QList<Step> steps{
        {"PUT", true, true, before + 1},
        {"PUT", true, false, before + 1},
        {"DELETE", false, true, before},
        {"DELETE", false, false, before},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.method.constData());
        const Answer answer = harness.call(step.method, QStringLiteral("/api/v1/posts/7/like"), nullptr, reader);
        ASSERT_EQ(answer.code(), 0);
        EXPECT_EQ(answer.data()["is_liked"], step.liked);
        EXPECT_EQ(answer.data()["changed"], step.changed);
        EXPECT_EQ(answer.data()["projection_pending"], false);
        EXPECT_EQ(answer.data()["like_count"], step.count);
        // Read again through the post itself, so that the count in the answer and the count other
        // requests see cannot drift apart.
        EXPECT_EQ(post(7, reader).data()["like_count"], step.count);
    }

    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/posts/7/bookmark"), nullptr, reader).data()["is_bookmarked"], true);
    EXPECT_EQ(post(7, reader).data()["viewer"]["is_bookmarked"], true);
    const Answer removed = harness.call("DELETE", QStringLiteral("/api/v1/posts/7/bookmark"), nullptr, reader);
    EXPECT_EQ(removed.data()["is_bookmarked"], false);
    EXPECT_EQ(removed.data()["changed"], true);

    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/posts/7/like")).code(), 40101);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/posts/999/like"), nullptr, reader).code(), 40401);
}

TEST_F(PostTest, AViewCountsOncePerViewerInItsWindow)
{
    const qint64 views = post(3).data()["view_count"].get<qint64>();
    const Answer first = harness.call("POST", QStringLiteral("/api/v1/posts/3/view-events"), nullptr, reader);
    EXPECT_EQ(first.data()["counted"], true);
    EXPECT_EQ(first.data()["view_count"], views + 1);
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/posts/3/view-events"), nullptr, reader).data()["counted"], false);
    // Another viewer brings the count to views + 2, which also shows that the repeated view just
    // before added nothing.
    EXPECT_EQ(harness.call("POST", QStringLiteral("/api/v1/posts/3/view-events"), nullptr, harness.tokenFor(10002))
                  .data()["view_count"],
        views + 2);
}

TEST_F(PostTest, OnlyTheAuthorDeletesAPostAndADeletedPostIsGoneEverywhere)
{
    const QString author = harness.tokenFor(10005);
    const Answer foreign = harness.call("DELETE", QStringLiteral("/api/v2/me/content/post/7"), nullptr, reader);
    EXPECT_EQ(foreign.status, 403);
    EXPECT_EQ(foreign.code(), 40301);
    // The refused deletion must have left the post in place; otherwise the author's deletion below
    // would prove nothing.
    ASSERT_EQ(post(7).code(), 0);

    // The second round deletes a post that is already gone and gets the same answer, so a client
    // may retry. A post that never existed is answered with 404 instead, as the last check shows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const Answer deleted = harness.call("DELETE", QStringLiteral("/api/v2/me/content/post/7"), nullptr, author);
        EXPECT_EQ(deleted.code(), 0);
        EXPECT_EQ(deleted.data()["deleted"], true);
    }
    EXPECT_EQ(post(7).status, 404);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/posts/7/like"), nullptr, reader).status, 404);
    // One deleted post does not fail the whole list: 7 is marked unavailable in its place and 8 is
    // answered as usual.
    const Json media = harness.call("GET", QStringLiteral("/api/v1/post-media?post_ids=7,8")).data();
    EXPECT_EQ(media["items"][0]["state"], "unavailable");
    EXPECT_EQ(media["items"][1]["state"], "available");
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/post/9999"), nullptr, author).status, 404);
}

TEST_F(PostTest, PostMediaAnswersEveryAskedPostAndRefusesBadLists)
{
    // Post 20 is asked for twice and 999 does not exist. The answer has three items in the order
    // of first mention, 20, 3 and 999, with the repeat dropped.
    const Answer answer = harness.call("GET", QStringLiteral("/api/v1/post-media?post_ids=20,3,999,20"));
    ASSERT_EQ(answer.code(), 0);
    const Json &items = answer.data()["items"];
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0]["post_id"], 20);
    EXPECT_EQ(items[0]["state"], "available");
    EXPECT_EQ(items[0]["image_total"], 4);
    EXPECT_EQ(items[0]["complete"], true);
    EXPECT_EQ(items[0]["images"].size(), 4u);
    EXPECT_EQ(items[1]["post_id"], 3);
    EXPECT_EQ(items[2]["state"], "unavailable");
    // Null and not 0, which would read as a post known to have no pictures.
    EXPECT_EQ(items[2]["image_total"], nullptr);

    QStringList many;
    // Ids 1 to 51 are all well formed, so this list is refused for its length alone.
    for (int i = 1; i <= 51; ++i)
        many.append(QString::number(i));
    for (const QString &bad : {QStringLiteral(""), QStringLiteral("1,x"), QStringLiteral("0"), QStringLiteral("1,,2"),
             many.join(QLatin1Char(','))}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/post-media?post_ids=") + bad).code(), 40001);
    }
}

} // namespace
