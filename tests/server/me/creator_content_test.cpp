#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CreatorContentTest : public ::testing::Test {
protected:
    QList<qint64> contentIds(const QString &path, const QString &token)
    {
        const Answer answer = harness.call("GET", path, nullptr, token);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> ids;
        for (const Json &item : answer.data()["items"])
            ids.append(item["id"].get<qint64>());
        return ids;
    }

    PlatformHarness harness;
    const QString creator = harness.tokenFor(10004);
};

// The creator's own community, its posts and comments newest first with the one replied to; a processed item
// tells who took it down and why; another community or another account is refused.
TEST_F(CreatorContentTest, ListsTheCreatorsCommunitiesAndTheirContentByScope)
{
    const Answer communities = harness.call("GET", QStringLiteral("/api/v1/me/community-comment-management/communities"), nullptr, creator);
    ASSERT_EQ(communities.code(), 0);
    EXPECT_EQ(communities.data()["items"].dump(), R"([{"id":201,"name":"山野摄影社"}])");

    const QString posts = QStringLiteral("/api/v2/me/community-post-management?status=all");
    const QList<qint64> shown = contentIds(posts, creator);
    EXPECT_TRUE(shown.contains(902) && shown.contains(901) && shown.contains(2) && shown.contains(5));
    EXPECT_EQ(contentIds(posts + QStringLiteral("&limit=2"), creator), shown.mid(0, 2));

    const Answer comments = harness.call("GET", QStringLiteral("/api/v2/me/community-comment-management?status=all&community_id=201"), nullptr, creator);
    ASSERT_EQ(comments.code(), 0);
    bool sawReply = false;
    for (const Json &item : comments.data()["items"]) {
        EXPECT_EQ(item["target_type"], "comment");
        EXPECT_EQ(item["community_id"], 201);
        if (item["id"] == 1905) {
            sawReply = true;
            EXPECT_EQ(item["reply_content"], "想要好镜头的可以找我，私聊有优惠。");
            EXPECT_EQ(item["author_name"], "林小雨");
        }
    }
    EXPECT_TRUE(sawReply);

    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/comment/1901"), nullptr, creator).code(), 0);
    const Answer processed = harness.call("GET", QStringLiteral("/api/v2/me/community-comment-management?status=processed"), nullptr, creator);
    ASSERT_EQ(processed.data()["items"].size(), 1u);
    EXPECT_EQ(processed.data()["items"][0]["id"], 1901);
    EXPECT_EQ(processed.data()["items"][0]["status"], "deleted");
    EXPECT_EQ(processed.data()["items"][0]["delete_reason_code"], "author_delete");
    EXPECT_EQ(processed.data()["items"][0]["actor_name"], "山野阿青");

    // A standing hold counts as processed, with the reason of the hold.
    const Answer held = harness.call("GET", QStringLiteral("/api/v2/me/community-post-management?status=processed"), nullptr, creator);
    ASSERT_EQ(held.data()["items"].size(), 1u);
    EXPECT_EQ(held.data()["items"][0]["id"], 2);
    EXPECT_EQ(held.data()["items"][0]["status"], "deleted");
    EXPECT_EQ(held.data()["items"][0]["delete_reason_code"], "fraud");
    EXPECT_EQ(held.data()["items"][0]["actor_name"], "山野阿青");

    EXPECT_EQ(harness.call("GET", posts + QStringLiteral("&community_id=202"), nullptr, creator).status, 404);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/me/community-post-management?status=hidden"), nullptr, creator).status, 400);
    const Answer stranger = harness.call("GET", posts, nullptr, harness.tokenFor(10001));
    EXPECT_EQ(stranger.status, 403) << stranger.body.constData();
}

// A manager sees the creator's communities while the delegation is active; anyone else is refused.
TEST_F(CreatorContentTest, AManagerActsForTheCreatorItManages)
{
    const QString path = QStringLiteral("/api/v2/me/community-post-management?status=all&creator_id=10004");
    EXPECT_EQ(contentIds(path, harness.tokenFor(10006)), contentIds(QStringLiteral("/api/v2/me/community-post-management"), creator));
    EXPECT_EQ(harness.call("GET", path, nullptr, harness.tokenFor(10002)).status, 403);
    // 林小雨's invitation is still pending.
    EXPECT_EQ(harness.call("GET", path, nullptr, harness.tokenFor(10001)).status, 403);
}

} // namespace
