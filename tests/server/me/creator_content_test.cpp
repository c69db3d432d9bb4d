/*
 * Checks the lists in which a creator, or a manager acting for one, looks over the posts and
 * comments of the creator's communities. SetUp writes a post, a reply and a comment through the
 * public endpoints and keeps their ids, and the tests then find those ids in the lists next to
 * content the harness already holds. Reads are narrowed by status, community, limit and creator,
 * and refusals are told apart by HTTP status.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CreatorContentTest : public ::testing::Test {
protected:
    // Returns the ids in the order of the answer, so comparing two results compares their order as
    // well as their content.
    QList<qint64> contentIds(const QString &path, const QString &token)
    {
        const Answer answer = harness.call("GET", path, nullptr, token);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> ids;
        for (const Json &item : answer.data()["items"])
            ids.append(item["id"].get<qint64>());
        return ids;
    }

    // What 陈一舟 and the creator left in 山野摄影社 for the test: a post, a reply to 林小雨's comment and the
    // creator's own comment.
    void SetUp() override
    {
        const Answer post = harness.call("POST", QStringLiteral("/api/v1/communities/201/posts"),
            Json{{"content", "闲置镜头低价转让，私聊加微信。"}}, yizhou, {{"Idempotency-Key", "content-post-1"}});
        // A failed ASSERT in SetUp keeps gtest from running the test body, so the tests can rely
        // on the three ids being set.
        ASSERT_EQ(post.code(), 0) << post.body.constData();
        postId = post.data()["id"].get<qint64>();
        // The comment named by reply_to_comment_id is the one whose text the list test later
        // expects as reply_content.
        const Answer reply = harness.call("POST", QStringLiteral("/api/v1/posts/2/comments"),
            Json{{"content", "想要好镜头的可以找我。"}, {"reply_to_comment_id", 1006}}, yizhou, {{"Idempotency-Key", "content-reply-1"}});
        ASSERT_EQ(reply.code(), 0) << reply.body.constData();
        replyId = reply.data()["id"].get<qint64>();
        const Answer own = harness.call("POST", QStringLiteral("/api/v1/posts/5/comments"),
            Json{{"content", "扫街要多等一会儿。"}}, creator, {{"Idempotency-Key", "content-own-1"}});
        ASSERT_EQ(own.code(), 0) << own.body.constData();
        ownCommentId = own.data()["id"].get<qint64>();
    }

    // Declared before the tokens because their initialisers call it.
    PlatformHarness harness;
    const QString creator = harness.tokenFor(10004);
    const QString yizhou = harness.tokenFor(10002);
    qint64 postId = 0;
    qint64 replyId = 0;
    qint64 ownCommentId = 0;
};

// The creator's own community, its posts and comments newest first with the one replied to; a processed item
// tells who took it down and why; another community or another account is refused.
TEST_F(CreatorContentTest, ListsTheCreatorsCommunitiesAndTheirContentByScope)
{
    const Answer communities = harness.call("GET", QStringLiteral("/api/v1/me/community-comment-management/communities"), nullptr, creator);
    ASSERT_EQ(communities.code(), 0);
    // Comparing the dumped text proves more than single lookups would: there is exactly one
    // community and it carries no field besides id and name.
    EXPECT_EQ(communities.data()["items"].dump(), R"([{"id":201,"name":"山野摄影社"}])");

    const QString posts = QStringLiteral("/api/v2/me/community-post-management?status=all");
    const QList<qint64> shown = contentIds(posts, creator);
    EXPECT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown.contains(postId) && shown.contains(2) && shown.contains(5));
    // The limited page is measured against the start of the full list, so the check holds whatever
    // order the three posts have.
    EXPECT_EQ(contentIds(posts + QStringLiteral("&limit=2"), creator), shown.mid(0, 2));

    const Answer comments = harness.call("GET", QStringLiteral("/api/v2/me/community-comment-management?status=all&community_id=201"), nullptr, creator);
    ASSERT_EQ(comments.code(), 0);
    // The checks on the reply run only if its item turns up. Without this flag a list that lacks
    // the reply would pass unnoticed.
    bool sawReply = false;
    for (const Json &item : comments.data()["items"]) {
        EXPECT_EQ(item["target_type"], "comment");
        EXPECT_EQ(item["community_id"], 201);
        if (item["id"] == replyId) {
            sawReply = true;
            EXPECT_EQ(item["reply_content"], "蓝调时刻真的绝了，以前总是太早收工。");
            EXPECT_EQ(item["author_name"], "陈一舟");
            EXPECT_EQ(item["post_id"], 2);
        }
    }
    EXPECT_TRUE(sawReply);

    // The creator deletes the comment written in SetUp. This comes after the full comment list was
    // read and gives the processed list below its single item.
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/comment/%1").arg(ownCommentId), nullptr, creator).code(), 0);
    const Answer processed = harness.call("GET", QStringLiteral("/api/v2/me/community-comment-management?status=processed"), nullptr, creator);
    // The size is asserted first because the next lines index element 0.
    ASSERT_EQ(processed.data()["items"].size(), 1u);
    EXPECT_EQ(processed.data()["items"][0]["id"], ownCommentId);
    EXPECT_EQ(processed.data()["items"][0]["status"], "deleted");
    EXPECT_EQ(processed.data()["items"][0]["delete_reason_code"], "author_delete");
    EXPECT_EQ(processed.data()["items"][0]["actor_name"], "山野阿青");

    // A standing hold counts as processed, with the reason of the hold.
    const Answer held = harness.call("GET", QStringLiteral("/api/v2/me/community-post-management?status=processed"), nullptr, creator);
    ASSERT_EQ(held.data()["items"].size(), 1u);
    // Post 2 was also among the three posts listed under status=all, so a held post appears in
    // both lists.
    EXPECT_EQ(held.data()["items"][0]["id"], 2);
    EXPECT_EQ(held.data()["items"][0]["status"], "deleted");
    EXPECT_EQ(held.data()["items"][0]["delete_reason_code"], "fraud");
    EXPECT_EQ(held.data()["items"][0]["actor_name"], "山野阿青");

    // Three refusals with three statuses: 404 for a community outside the creator's own, 400 for a
    // status the list does not know, 403 for an account that is not a creator.
    EXPECT_EQ(harness.call("GET", posts + QStringLiteral("&community_id=202"), nullptr, creator).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/me/community-post-management?status=hidden"), nullptr, creator).status, 400);
    const Answer stranger = harness.call("GET", posts, nullptr, harness.tokenFor(10001));
    EXPECT_EQ(stranger.status, 403) << stranger.body.constData();
}

// A manager sees the creator's communities while the delegation is active; anyone else is refused.
TEST_F(CreatorContentTest, AManagerActsForTheCreatorItManages)
{
    const QString path = QStringLiteral("/api/v2/me/community-post-management?status=all&creator_id=10004");
    // The creator's own request names no status, so equal lists also show that leaving it out
    // gives the same posts as status=all.
    EXPECT_EQ(contentIds(path, harness.tokenFor(10006)), contentIds(QStringLiteral("/api/v2/me/community-post-management"), creator));
    // This account wrote a post and a reply in the community during SetUp; being an author there
    // gives no right to manage it.
    EXPECT_EQ(harness.call("GET", path, nullptr, harness.tokenFor(10002)).status, 403);
    // 林小雨's invitation is still pending.
    EXPECT_EQ(harness.call("GET", path, nullptr, harness.tokenFor(10001)).status, 403);
}

} // namespace
