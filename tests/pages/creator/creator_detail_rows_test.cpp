/*
 * Checks the plain data behind the creator detail page, with no widget or server involved. The row
 * tests fill a view state by hand, let the row builders turn it into an ordered list, and compare
 * the row kinds first and the texts second. Footer texts come from the delegate, which reads them
 * off a finished row, so one check covers both the builder and the wording. The label test runs
 * the formatting helpers against a fixed clock.
 */
#include "components/creator/creator_detail_delegate.h"
#include "components/creator/creator_detail_labels.h"
#include "utils/instant.h"
#include "viewmodels/creator/creator_detail_rows.h"
#include "viewmodels/creator/creator_detail_view_state.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using CreatorRowsKind = CreatorDetailRow::Kind;

// Sets an id and a title and leaves every other field at its default, so the tests can tell posts
// apart by id.
FeedPost creatorRowsPost(qint64 id)
{
    FeedPost post;
    post.id = id;
    post.title = QStringLiteral("帖子");
    return post;
}

// Reduces rows to their kinds, so that one list comparison checks the order, the number and the
// absence of extra rows.
QList<CreatorRowsKind> creatorRowKinds(const QList<CreatorDetailRow> &rows)
{
    QList<CreatorRowsKind> kinds;
    for (const CreatorDetailRow &row : rows)
        kinds.append(row.kind);
    return kinds;
}

TEST(CreatorDetailRowsTest, PostsTabShowsPinnedWorksOnceThenPostsAndTheRightFooter)
{
    CreatorDetailViewState state;
    CreatorPinnedWork pinned;
    pinned.postId = 7;
    // Post 7 is pinned and also stands in the feed below, so the builder has to drop it from the
    // ordinary posts. Two posts and one pin give one pinned row and one post row.
    state.detail.pinnedWorks = { pinned };
    state.posts = { creatorRowsPost(7), creatorRowsPost(8) };
    state.hasMorePosts = true;
    QList<CreatorDetailRow> rows = CreatorDetailRows::posts(state);
    EXPECT_EQ(creatorRowKinds(rows), (QList<CreatorRowsKind> { CreatorRowsKind::pinnedWork, CreatorRowsKind::post, CreatorRowsKind::loadMore }));
    EXPECT_EQ(rows[1].post.id, 8) << "the pinned post is shown once, as the pinned tile";
    EXPECT_EQ(CreatorDetailDelegate::loadMoreText(rows[2]), QStringLiteral("加载更多"));

    // hasMorePosts is still true, so the last row stays the load-more row and only its wording
    // changes.
    state.postsLoadError = true;
    EXPECT_EQ(CreatorDetailDelegate::loadMoreText(CreatorDetailRows::posts(state).last()), QStringLiteral("加载失败，点击重试"));
    // The error flag is still set here: while a retry runs, the loading text wins over the failure
    // text.
    state.loadingMorePosts = true;
    EXPECT_EQ(CreatorDetailDelegate::loadMoreText(CreatorDetailRows::posts(state).last()), QStringLiteral("加载中…"));

    // Both the error and the loading flag are still set, yet the footer becomes the end row:
    // without more posts, neither flag matters.
    state.hasMorePosts = false;
    EXPECT_EQ(creatorRowKinds(CreatorDetailRows::posts(state)), (QList<CreatorRowsKind> { CreatorRowsKind::pinnedWork, CreatorRowsKind::post, CreatorRowsKind::end }));

    CreatorDetailViewState empty;
    empty.hasMorePosts = true;
    rows = CreatorDetailRows::posts(empty);
    EXPECT_EQ(creatorRowKinds(rows), (QList<CreatorRowsKind> { CreatorRowsKind::empty })) << "no load-more even when the server announced more";
    EXPECT_EQ(rows[0].text, QStringLiteral("TA 暂时还没有发布内容"));

    // A pinned work alone is enough to suppress the empty row, and the end row needs at least one
    // ordinary post.
    CreatorDetailViewState onlyPinned;
    onlyPinned.detail.pinnedWorks = { pinned };
    EXPECT_EQ(creatorRowKinds(CreatorDetailRows::posts(onlyPinned)), (QList<CreatorRowsKind> { CreatorRowsKind::pinnedWork }))
        << "no end line without posts";
}

TEST(CreatorDetailRowsTest, CommunityTabNamesTheCommunityAndKnowsItsCountsOnlyFromTheList)
{
    CreatorCommunity first;
    first.id = 31;
    first.name = QStringLiteral("读书会");
    first.memberCount = 120;
    first.postCount = 48;
    // Carries nothing but an id, and comes second: the guide row has to take the first community
    // of the list.
    CreatorCommunity second;
    second.id = 32;
    CreatorDetailViewState state;
    state.detail.communities = { first, second };

    QList<CreatorDetailRow> rows = CreatorDetailRows::community(state, {});
    EXPECT_EQ(creatorRowKinds(rows), (QList<CreatorRowsKind> { CreatorRowsKind::communityGuide, CreatorRowsKind::empty }));
    EXPECT_EQ(rows[0].communityId, 31);
    EXPECT_EQ(rows[0].communityName, QStringLiteral("读书会"));
    EXPECT_EQ(CreatorDetailDelegate::guideFooter(rows[0]), QStringLiteral("120 位成员 · 48 篇动态"));
    EXPECT_EQ(rows[1].text, QStringLiteral("这个社区暂时还没有动态"));

    EntryCommunity entry;
    // Id 40 is not among the listed communities 31 and 32, so the guide takes its name from the
    // entry community but has no counts to show and falls back to the general footer.
    entry.id = 40;
    entry.name = QStringLiteral("新社区");
    state.detail.entryCommunity = entry;
    state.communityPosts = { creatorRowsPost(1) };
    // The callback stands for the lookup of an author's display name. What it returns becomes the
    // text of the community post row.
    rows = CreatorDetailRows::community(state, [](const FeedAuthor &) { return QStringLiteral("备注名"); });
    EXPECT_EQ(creatorRowKinds(rows), (QList<CreatorRowsKind> { CreatorRowsKind::communityGuide, CreatorRowsKind::communityPost, CreatorRowsKind::end }));
    EXPECT_EQ(rows[0].communityName, QStringLiteral("新社区"));
    EXPECT_EQ(CreatorDetailDelegate::guideFooter(rows[0]), QStringLiteral("社区数据以详情页为准"));
    EXPECT_EQ(rows[1].text, QStringLiteral("备注名"));

    EXPECT_EQ(CreatorDetailRows::community(CreatorDetailViewState {}, {})[0].text, QStringLiteral("这个 UP 主暂时没有创建社区"));
}

TEST(CreatorDetailLabelsTest, TimesMonthsCountsAndPostTexts)
{
    // A fixed moment keeps the labels independent of the day the test runs.
    const Instant now = Instant::fromDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0), QTimeZone::utc()));
    using std::chrono::hours;
    using std::chrono::seconds;
    struct Case {
        std::optional<Instant> time;
        const char *label;
    };
    // The cases sit around the limits: a time in the future counts as just now, 59 seconds are not
    // yet a minute, and 90 seconds round down to one. Thirty hours before noon on 20 March is
    // 06:00 on the 19th, hence yesterday. Eight days back is 12 March, which is shown as a date
    // and no longer as a number of days.
    for (const Case &c : { Case { std::nullopt, "刚刚" }, Case { now + seconds(30), "刚刚" }, Case { now - seconds(59), "刚刚" },
             Case { now - seconds(90), "1分钟前" }, Case { now - hours(3), "3小时前" }, Case { now - hours(30), "昨天" },
             Case { now - hours(72), "3天前" }, Case { now - hours(24 * 8), "3月12日" } }) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CreatorDetailLabels::timeLabel(c.time, now), QString::fromUtf8(c.label));
    }
    EXPECT_EQ(CreatorDetailLabels::monthLabel(std::nullopt), QStringLiteral("待补充"));
    EXPECT_EQ(CreatorDetailLabels::monthLabel(Instant::fromDateTime(QDateTime(QDate(2024, 3, 5), QTime(10, 0), QTimeZone::utc()))),
        QStringLiteral("2024.03"));
    // Below 1000 the number stays as it is. 1000 / 1000 keeps its decimal as 1.0k, and 12345 /
    // 10000 = 1.2345 is cut to 1.2 with the ten-thousands unit.
    EXPECT_EQ(CreatorDetailLabels::compactCount(999), QStringLiteral("999"));
    EXPECT_EQ(CreatorDetailLabels::compactCount(1000), QStringLiteral("1.0k"));
    EXPECT_EQ(CreatorDetailLabels::compactCount(12345), QStringLiteral("1.2万"));

    // The fields are filled from the weakest source to the strongest without clearing the earlier
    // ones, so each step proves that content beats the preview, the preview beats the title, and
    // the title beats the placeholder.
    FeedPost post;
    EXPECT_EQ(CreatorDetailLabels::postText(post), QStringLiteral("这个动态暂时没有文字内容"));
    post.title = QStringLiteral("标题");
    EXPECT_EQ(CreatorDetailLabels::postText(post), QStringLiteral("标题"));
    post.contentPreview = QStringLiteral("摘要");
    EXPECT_EQ(CreatorDetailLabels::postText(post), QStringLiteral("摘要"));
    post.content = QStringLiteral("正文");
    EXPECT_EQ(CreatorDetailLabels::postText(post), QStringLiteral("正文"));
}

} // namespace
