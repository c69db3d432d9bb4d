/*
 * Checks comments on posts: listing, paging, writing, deleting, liking, and looking up one comment
 * with its thread. Threads are two levels deep: a reply hangs under its root even when it answers
 * another reply, and the comment it answers is named separately. The tests rely on sample comments
 * with known ids and mostly act as user 10001 through the reader token. Writing and deleting
 * change the post's comment_count, so tests that do so note the count first and compare with it
 * afterwards.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CommentTest : public ::testing::Test {
protected:
    // The query is filled in last, so percent signs in it, as in "?cursor=%%%", are not mistaken
    // for arg() markers. It must start with "?" itself.
    Answer comments(qint64 postId, const QString &query = {})
    {
        return harness.call("GET", QStringLiteral("/api/v2/posts/%1/comments%2").arg(postId).arg(query), nullptr, reader);
    }
    // The key decides whether a call is a new comment or a retry of an earlier one, so a test that
    // wants several comments must pass a different key each time.
    Answer write(qint64 postId, const Json &body, const QString &token, const QByteArray &key)
    {
        return harness.call("POST", QStringLiteral("/api/v1/posts/%1/comments").arg(postId), body, token,
            {{"Idempotency-Key", key}});
    }
    // Reads the count from the post itself, without a token, so it can be held against what the
    // comment list says.
    qint64 postComments(qint64 postId)
    {
        return harness.call("GET", QStringLiteral("/api/v2/posts/%1").arg(postId)).data()["comment_count"].get<qint64>();
    }

    PlatformHarness harness;
    const QString reader = harness.tokenFor(10001);
};

TEST_F(CommentTest, RootsComeNewestFirstWithTheirFirstRepliesAndTheCountMatchesThePost)
{
    const Answer page = comments(1);
    ASSERT_EQ(page.code(), 0);
    const Json &items = page.data()["items"];
    ASSERT_EQ(items.size(), 3u);
    // Roots 1001, 1003, 1004; 1002 and 1005 are replies in 1001's thread.
    EXPECT_EQ(items[0]["id"], 1004);
    EXPECT_EQ(items[2]["id"], 1001);
    const Json &thread = items[2];
    EXPECT_EQ(thread["reply_count"], 2);
    ASSERT_EQ(thread["replies"].size(), 2u);
    EXPECT_EQ(thread["replies"][0]["id"], 1002);
    EXPECT_EQ(thread["replies"][1]["id"], 1005);
    EXPECT_EQ(thread["replies"][1]["parent_id"], 1001);
    // Comment 1005 answers reply 1002 but sits under root 1001: parent_id names the thread,
    // reply_to_comment_id the comment answered.
    EXPECT_EQ(thread["replies"][1]["reply_to_comment_id"], 1002);
    EXPECT_EQ(thread["replies"][1]["reply_to_author"]["display_name"], "山野阿青");
    EXPECT_EQ(thread["replies_has_more"], false);
    EXPECT_EQ(thread["viewer"]["is_liked"], false);
    EXPECT_EQ(thread["like_count"], 2);
    EXPECT_EQ(thread["presentation_state"], "published");
    // Replies count as well: three roots and two replies make 5.
    EXPECT_EQ(page.data()["comment_count"], 5);
    EXPECT_EQ(postComments(1), 5);
}

TEST_F(CommentTest, RootsAndRepliesPageByCursorWithoutRepeats)
{
    // Add replies to one root so that its thread needs pages of its own.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(write(40, Json{{"content", "第 " + std::to_string(i) + " 条回复"}, {"reply_to_comment_id", 1060}}, reader,
                      QByteArray("r-") + QByteArray::number(i))
                      .code(),
            0);
    // Two of the five new replies come along with the root, so three are left for the loop below,
    // which reads them in pages of two and then one.
    const Json root = comments(40).data()["items"][0];
    ASSERT_EQ(root["id"], 1060);
    EXPECT_EQ(root["reply_count"], 5);
    ASSERT_EQ(root["replies"].size(), 2u);
    ASSERT_EQ(root["replies_has_more"], true);
    QList<std::string> seen;
    for (const Json &reply : root["replies"])
        seen.append(reply["content"].get<std::string>());
    std::string cursor = root["replies_next_cursor"].get<std::string>();
    // An empty cursor ends the loop, and the limit of five pages keeps a cursor that never runs
    // out from hanging the test.
    for (int pages = 0; !cursor.empty() && pages < 5; ++pages) {
        const Json page = comments(40, QStringLiteral("?parent_id=1060&limit=2&cursor=%1").arg(QString::fromStdString(cursor)))
                              .data();
        for (const Json &reply : page["items"])
            seen.append(reply["content"].get<std::string>());
        cursor = page["has_more"].get<bool>() ? page["next_cursor"].get<std::string>() : std::string();
    }
    // Replies run oldest first, unlike roots. Comparing the whole list catches a gap or a repeat
    // where the embedded replies meet the first page.
    EXPECT_EQ(seen, (QList<std::string>{"第 0 条回复", "第 1 条回复", "第 2 条回复", "第 3 条回复", "第 4 条回复"}));

    // Root pages of one comment each still visit every root once.
    QList<qint64> roots;
    QString rootCursor;
    // The first request has no cursor yet, so the body must run once before the cursor is tested.
    // The size limit stops a listing that keeps returning the same roots.
    do {
        const Json page = comments(1, QStringLiteral("?limit=1") + (rootCursor.isEmpty() ? QString() : "&cursor=" + rootCursor))
                              .data();
        for (const Json &item : page["items"])
            roots.append(item["id"].get<qint64>());
        rootCursor = page["has_more"].get<bool>() ? QString::fromStdString(page["next_cursor"].get<std::string>()) : QString();
    } while (!rootCursor.isEmpty() && roots.size() < 10);
    EXPECT_EQ(roots, (QList<qint64>{1004, 1003, 1001}));

    EXPECT_EQ(comments(1, QStringLiteral("?parent_id=1002")).code(), 40401) << "a reply is no thread of its own";
    EXPECT_EQ(comments(1, QStringLiteral("?parent_id=abc")).code(), 40001);
    EXPECT_EQ(comments(1, QStringLiteral("?cursor=%%%")).code(), 40001);
    EXPECT_EQ(comments(999).code(), 40401);
}

TEST_F(CommentTest, AReplyJoinsTheThreadOfItsRootAndARetryWritesOnce)
{
    const qint64 before = postComments(12);
    const Json body{{"content", "  同问，想知道住哪里  "}, {"reply_to_comment_id", 1022}};
    // The reply names 1022, itself a reply, and the server works out root 1021 from it. The outer
    // spaces of the text are removed.
    const Answer created = write(12, body, reader, "c-1");
    ASSERT_EQ(created.code(), 0) << created.body.constData();
    EXPECT_EQ(created.data()["content"], "同问，想知道住哪里");
    EXPECT_EQ(created.data()["parent_id"], 1021) << "1022 answers root 1021";
    EXPECT_EQ(created.data()["reply_to_comment_id"], 1022);
    EXPECT_EQ(created.data()["author"]["id"], 10001);
    // The same key and body return the comment already written, so the count below rises by one
    // and not by two.
    EXPECT_EQ(write(12, body, reader, "c-1").data()["id"], created.data()["id"]);
    EXPECT_EQ(postComments(12), before + 1);

    struct Case {
        const char *name;
        Json body;
        int status;
        qint64 code;
    };
    // "too long" cuts a longer string down to 1001 characters, one over the limit. Bad text gives
    // 400, while a reply target that is unknown or belongs to another post gives 422.
    const QList<Case> cases{
        {"empty", Json{{"content", "  "}}, 400, 40001},
        {"too long", Json{{"content", std::string(1001 * 3, 'a').substr(0, 1001)}}, 400, 40001},
        {"reply to another post's comment", Json{{"content", "x"}, {"reply_to_comment_id", 1001}}, 422, 42201},
        {"reply to nothing", Json{{"content", "x"}, {"reply_to_comment_id", 99999}}, 422, 42201},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = write(12, item.body, reader, QByteArray(item.name));
        EXPECT_EQ(answer.status, item.status);
        EXPECT_EQ(answer.code(), item.code);
    }
    // Exactly 1000 characters outside the basic plane are 2000 UTF-16 units: too long.
    QString wide;
    for (int i = 0; i < 1000; ++i)
        wide.append(QStringLiteral("😀"));
    EXPECT_EQ(write(12, Json{{"content", wide.toStdString()}}, reader, "wide").code(), 40001);
    // The count still includes just the one comment created above, so no refused text was stored.
    EXPECT_EQ(postComments(12), before + 1);
}

TEST_F(CommentTest, TheAuthorDeletesAComment)
{
    const qint64 before = postComments(1);
    // Comment 1003 belongs to user 10006, so the reader is refused, and the comment must still be
    // there for its author to delete.
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/comment/1003"), nullptr, reader).status, 403);
    const QString author = harness.tokenFor(10006);
    // Deleting twice succeeds both times, but the post's count goes down once.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/comment/1003"), nullptr, author).code(), 0);
    EXPECT_EQ(postComments(1), before - 1);
    QList<qint64> ids;
    const Json remaining = comments(1).data()["items"];
    for (const Json &item : remaining)
        ids.append(item["id"].get<qint64>());
    // Comment 1003 had no replies, so it disappears from the list altogether.
    EXPECT_EQ(ids, (QList<qint64>{1004, 1001}));

    // A deleted root that still has replies keeps its place without its text.
    ASSERT_EQ(harness.call("DELETE", QStringLiteral("/api/v2/me/content/comment/1001"), nullptr, reader).code(), 0);
    const Json items = comments(1).data()["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["id"], 1001);
    // The text is null rather than empty, and presentation_state tells the client why. Both
    // replies stay readable below it.
    EXPECT_EQ(items[1]["content"], nullptr);
    EXPECT_EQ(items[1]["presentation_state"], "author_deleted");
    EXPECT_EQ(items[1]["replies"].size(), 2u);
    // The deleted root is still listed but can no longer be answered.
    EXPECT_EQ(write(1, Json{{"content", "x"}, {"reply_to_comment_id", 1001}}, reader, "late").code(), 42201);
}

TEST_F(CommentTest, CommentLikesAndTheContextOfOneComment)
{
    const Answer liked = harness.call("PUT", QStringLiteral("/api/v1/comments/1004/like"), nullptr, reader);
    EXPECT_EQ(liked.data()["is_liked"], true);
    // The changed flag tells a new like from a repeated one: the first PUT takes the count from 0
    // to 1, the second succeeds without changing anything.
    EXPECT_EQ(liked.data()["changed"], true);
    EXPECT_EQ(liked.data()["like_count"], 1);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/comments/1004/like"), nullptr, reader).data()["changed"], false);
    EXPECT_EQ(comments(1).data()["items"][0]["viewer"]["is_liked"], true);
    EXPECT_EQ(harness.call("DELETE", QStringLiteral("/api/v1/comments/1004/like"), nullptr, reader).data()["like_count"], 0);
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v1/comments/99999/like"), nullptr, reader).status, 404);

    // Asking for reply 1005 returns its root 1001 with the replies, and the reply itself as the
    // target, so a client can show the thread around it.
    const Json context = harness.call("GET", QStringLiteral("/api/v2/posts/1/comments/1005/context"), nullptr, reader).data();
    EXPECT_EQ(context["available"], true);
    EXPECT_EQ(context["root_comment"]["id"], 1001);
    EXPECT_EQ(context["target_comment"]["id"], 1005);
    EXPECT_EQ(context["root_comment"]["replies"].size(), 2u);
    // The comment exists but under another post. The answer still carries data, with available set
    // to false and no root, so callers must look at that flag.
    const Json elsewhere = harness.call("GET", QStringLiteral("/api/v2/posts/2/comments/1005/context"), nullptr, reader).data();
    EXPECT_EQ(elsewhere["available"], false);
    EXPECT_EQ(elsewhere["root_comment"], nullptr);
}

} // namespace
