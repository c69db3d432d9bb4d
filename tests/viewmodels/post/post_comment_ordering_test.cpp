/*
 * Pins the order of comments and replies, the merging of a root comment that arrives twice, and
 * the short count and time labels of the post page. Small builders make comments whose ids and
 * minutes are enough to read the expected order from the table. The label tests pass the current
 * time in, so no result depends on the clock.
 */
#include "viewmodels/post/post_comment_ordering.h"

#include "components/post/post_detail_labels.h"
#include "utils/instant.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

// The minute is padded to two digits, so 5 gives 10:05:00Z, and it must lie within 0 to 59.
// Without one, createdAt stays unset; without content, the id is used as text.
CommentItem orderedComment(qint64 id, std::optional<int> minute, QString content = {})
{
    CommentItem comment;
    comment.id = id;
    if (minute)
        comment.createdAt = Instant::parseIso(QStringLiteral("2026-01-01T10:%1:00Z").arg(*minute, 2, 10, QLatin1Char('0')));
    comment.content = content.isEmpty() ? QString::number(id) : content;
    return comment;
}

QList<qint64> orderedIds(const QList<CommentItem> &comments)
{
    QList<qint64> ids;
    for (const CommentItem &comment : comments)
        ids << comment.id;
    return ids;
}

// One input is sorted both ways, so a row shows how the two orders treat the same ties and gaps.
struct OrderingCase {
    const char *name;
    QList<CommentItem> input;
    QList<qint64> roots;
    QList<qint64> replies;
};

TEST(PostCommentOrderingTest, RootsNewestFirstRepliesOldestFirst)
{
    // Equal times fall back to the id, in the direction of the sort. In the last row, comment 5
    // comes at minutes 1 and 3 and is placed by minute 3, the later copy in the input: after 6 for
    // replies, before it for roots.
    const QList<OrderingCase> cases {
        {"equal times by id", {orderedComment(7, 0), orderedComment(8, 5), orderedComment(9, 5)}, {9, 8, 7}, {7, 8, 9}},
        {"untimed after timed roots, before timed replies",
            {orderedComment(3, 1), orderedComment(1, std::nullopt), orderedComment(2, 2)}, {2, 3, 1}, {1, 3, 2}},
        {"two untimed by id", {orderedComment(4, std::nullopt), orderedComment(6, std::nullopt)}, {6, 4}, {4, 6}},
        {"repeated id once", {orderedComment(5, 1), orderedComment(6, 2), orderedComment(5, 3)}, {5, 6}, {6, 5}},
    };
    for (const OrderingCase &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(orderedIds(PostCommentOrdering::sortRootComments(row.input)), row.roots);
        EXPECT_EQ(orderedIds(PostCommentOrdering::sortReplies(row.input)), row.replies);
    }
}

TEST(PostCommentOrderingTest, TheLastCopyOfARepeatedCommentWins)
{
    const QList<CommentItem> sorted = PostCommentOrdering::sortRootComments(
        {orderedComment(5, 1, QStringLiteral("旧")), orderedComment(6, 2), orderedComment(5, 1, QStringLiteral("新"))});
    ASSERT_EQ(sorted.size(), 2);
    // Both copies have the same time, so the content is what tells which was kept. Comment 6 is
    // newer and takes the first place.
    EXPECT_EQ(sorted.at(1).content, QStringLiteral("新"));
    // A missing time counts as -1, below the timed comments here, which puts it last among roots
    // and first among replies.
    EXPECT_EQ(PostCommentOrdering::timestamp(std::nullopt), -1);
}

TEST(PostCommentOrderingTest, AContextRootMergesIntoTheHeldOne)
{
    CommentItem present = orderedComment(12, 0);
    present.replies = {orderedComment(20, 1, QStringLiteral("held")), orderedComment(21, 2)};
    present.repliesNextCursor = QStringLiteral("r2");
    present.repliesHasMore = true;
    present.replyCount = 6;
    CommentItem incoming = orderedComment(12, 0, QStringLiteral("fresh root"));
    // Reply 20 is in both lists and 40 is new, so the merge has to replace one, add one and keep
    // 21.
    incoming.replies = {orderedComment(40, 3), orderedComment(20, 1, QStringLiteral("again"))};
    incoming.replyCount = 4;

    const CommentItem merged = PostCommentOrdering::mergeRootComment(present, incoming);
    EXPECT_EQ(merged.content, QStringLiteral("fresh root"));
    EXPECT_EQ(orderedIds(merged.replies), (QList<qint64> {20, 21, 40}));
    EXPECT_EQ(merged.replies.first().content, QStringLiteral("again"));
    // The incoming root carries no cursor, and its lower reply count must not win either: the held
    // paging state and the count of 6 survive.
    EXPECT_EQ(merged.repliesNextCursor, QStringLiteral("r2"));
    EXPECT_TRUE(merged.repliesHasMore);
    EXPECT_EQ(merged.replyCount, 6);
}

TEST(PostDetailLabelsTest, CountsAndTimes)
{
    // Rounding comes after the unit is chosen: 9999 is still in thousands and 9.999 becomes 10.0k,
    // while 10000 moves on to 1.0万.
    const QList<QPair<qint64, QString>> counts {{0, QStringLiteral("0")}, {999, QStringLiteral("999")},
        {1000, QStringLiteral("1.0k")}, {9999, QStringLiteral("10.0k")}, {10000, QStringLiteral("1.0万")},
        {12345, QStringLiteral("1.2万")}};
    for (const auto &[count, text] : counts)
        EXPECT_EQ(PostDetailLabels::compactCount(count), text) << count;

    using namespace std::chrono;
    const Instant now = *Instant::parseIso(QStringLiteral("2026-01-02T12:00:00Z"));
    // A time 30 seconds ahead of now reads as 刚刚 rather than a negative age. Units are cut down,
    // not rounded: 49 hours is 2 days.
    const QList<QPair<seconds, QString>> times {{59s, QStringLiteral("刚刚")}, {-30s, QStringLiteral("刚刚")},
        {60s, QStringLiteral("1分钟前")}, {59min, QStringLiteral("59分钟前")}, {60min, QStringLiteral("1小时前")},
        {duration_cast<seconds>(23h + 59min), QStringLiteral("23小时前")}, {24h, QStringLiteral("1天前")},
        {duration_cast<seconds>(49h), QStringLiteral("2天前")}};
    for (const auto &[ago, text] : times)
        EXPECT_EQ(PostDetailLabels::timeLabel(now - ago, now), text) << ago.count();
    EXPECT_EQ(PostDetailLabels::timeLabel(std::nullopt, now), QStringLiteral("刚刚"));
}

} // namespace
