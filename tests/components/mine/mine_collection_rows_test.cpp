/*
 * Checks the text rules and small widgets behind the collection tiles: shortened counts and times,
 * pills, group, community and creator tiles. Most cases are tables fed to static helpers, which
 * need no widget. The creator tile is different: its unfollow action is asynchronous, so the test
 * holds the answer open, looks at the busy state, then lets it succeed or fail and runs the event
 * loop until the tile has settled.
 */
#include "components/mine/mine_chat_group_tile.h"
#include "components/mine/mine_collection_text.h"
#include "components/mine/mine_pill.h"
#include "components/mine/mine_community_tile.h"
#include "components/mine/mine_creator_tile.h"
#include "api/community/community_summary.h"
#include "api/creator/creator_summary.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "support/run_task.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono;

TEST(MineCollectionTextTest, CountsAndTimesAreShortened)
{
    // Up to 9999 the number stays whole. From 10000 it is divided by 10000 and given one decimal,
    // so 99999 is 9.9999 and rounds up to "10.0万". From 100000 the decimal goes, and 123456 gives
    // 12.
    const QList<QPair<qint64, QString>> counts { { 9999, "9999" }, { 10000, "1.0万" }, { 12345, "1.2万" },
        { 99999, "10.0万" }, { 100000, "10万" }, { 123456, "12万" } };
    for (const auto &[count, text] : counts)
        EXPECT_EQ(MineCollectionText::compactCount(count), text) << count;

    // The current time is passed in as a fixed value, so the labels do not depend on the day the
    // test runs.
    const Instant now = Instant::fromDateTime(QDateTime(QDate(2026, 3, 20), QTime(12, 0), Qt::UTC));
    // Units are cut, not rounded: 61 minutes is 1 hour, and 6 days 23 hours is still 6 days. At
    // exactly seven days the label becomes a date. A time in the future also gets a date, not a
    // negative age. The expected dates go through local time, because the label does too.
    const QList<QPair<std::optional<Instant>, QString>> times {
        { std::nullopt, "刚刚" },
        { now - seconds(59), "刚刚" },
        { now - minutes(59), "59 分钟前" },
        { now - minutes(61), "1 小时前" },
        { now - (hours(24 * 6) + hours(23)), "6 天前" },
        { now - hours(24 * 7), (now - hours(24 * 7)).toLocalDateTime().toString(QStringLiteral("MM-dd")) },
        { now + minutes(5), now.toLocalDateTime().toString(QStringLiteral("MM-dd")) },
    };
    for (const auto &[time, text] : times)
        EXPECT_EQ(MineCollectionText::timeLabel(time, now), text) << text.toStdString();
    EXPECT_EQ(MineCollectionText::postTypeLabel(QStringLiteral("creator")), QStringLiteral("创作"));
    EXPECT_EQ(MineCollectionText::postTypeLabel(QStringLiteral("status")), QStringLiteral("日常"));
}

TEST(MineChatGroupTileTest, RolePillTitleAndJoinButtonFollowTheGroup)
{
    // An empty pill or join means that the tile must show no role pill or no join button.
    struct Row {
        const char *name;
        QString myStatus;
        QString myRole;
        QString joinPolicy;
        qint64 members;
        qint64 limit;
        std::optional<QString> remark;
        bool joinable;
        QString title;
        std::optional<QString> pill;
        std::optional<QString> join;
    };
    // A remark is trimmed and replaces the name unless it is blank. A limit of 0 does not count as
    // full, so 3 members with limit 0 can still join, while 50 of 50 removes the button.
    // Invite-only groups offer none even when joinable is set.
    const QList<Row> rows {
        { "owner with a remark", "active", "owner", "open", 3, 0, QStringLiteral(" 周末 "), false, "周末", "群主",
            std::nullopt },
        { "cached row", "unknown", "unknown", "open", 3, 0, std::nullopt, false, "读书会", std::nullopt, std::nullopt },
        { "blank remark", "active", "admin", "open", 3, 0, QStringLiteral("  "), false, "读书会", "管理员",
            std::nullopt },
        { "open recommendation", "none", "member", "open", 3, 0, std::nullopt, true, "读书会", std::nullopt,
            "加入群聊" },
        { "approval recommendation", "none", "member", "approval", 3, 0, std::nullopt, true, "读书会", std::nullopt,
            "申请加入" },
        { "full recommendation", "none", "member", "open", 50, 50, std::nullopt, true, "读书会", std::nullopt,
            std::nullopt },
        { "invite only", "none", "member", "invite_only", 3, 0, std::nullopt, true, "读书会", std::nullopt,
            std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        MineChatGroupTileContent content;
        content.group.id = 1;
        content.group.name = QStringLiteral("读书会");
        content.group.myStatus = row.myStatus;
        content.group.myRole = row.myRole;
        content.group.joinPolicy = row.joinPolicy;
        content.group.memberCount = row.members;
        content.group.memberLimit = row.limit;
        content.remark = row.remark;
        content.joinable = row.joinable;
        EXPECT_EQ(MineChatGroupTile::title(content), row.title);
        EXPECT_EQ(MineChatGroupTile::showsRolePill(content), row.pill.has_value());
        if (row.pill)
            EXPECT_EQ(MineChatGroupTile::rolePill(row.myRole).text, *row.pill);
        EXPECT_EQ(MineChatGroupTile::joinLabel(content), row.join);
    }
    // An unknown role is labelled as still to be synced, while an unlisted one such as "guest"
    // falls back to plain member.
    EXPECT_EQ(MineChatGroupTile::rolePill(QStringLiteral("unknown")).text, QStringLiteral("待同步"));
    EXPECT_EQ(MineChatGroupTile::rolePill(QStringLiteral("guest")).text, QStringLiteral("成员"));
}

TEST(MinePillTest, ABlankPillShowsNothingAndALongOneIsCut)
{
    MinePill pill(QStringLiteral("  "));
    EXPECT_TRUE(pill.isHidden());
    // The text is trimmed and then cut for display. pillText() keeps the whole trimmed label,
    // while text() holds what is drawn, so the two must differ here.
    pill.setPillText(QStringLiteral(" 摄影后期与器材交流的长长长长长长长长标签 "));
    EXPECT_TRUE(pill.isVisible());
    EXPECT_EQ(pill.pillText(), QStringLiteral("摄影后期与器材交流的长长长长长长长长标签"));
    EXPECT_NE(pill.text(), pill.pillText());
    EXPECT_LE(pill.width(), 88);
}

TEST(MineCommunityTileTest, TheSubtitleGivesTheCountsAboveTheCreator)
{
    CommunitySummary community;
    community.name = QStringLiteral("胶片摄影");
    community.memberCount = 12;
    community.postCount = 3;
    EXPECT_EQ(MineCommunityTile::subtitle(community, QStringLiteral("阿青")), QStringLiteral("12 成员  ·  3 条动态\n阿青"));
    // The blank badge still creates a pill, found as a child below, but a hidden one.
    MineCommunityTile tile(community, QStringLiteral("  "), QStringLiteral("阿青"));
    // A blank badge shows no pill.
    EXPECT_TRUE(tile.findChild<MinePill *>()->isHidden());
}

TEST(MineCreatorTileTest, UnfollowingHoldsTheButtonUntilItEndsAndAFailureFreesIt)
{
    CreatorSummary creator;
    creator.displayName = QStringLiteral("阿青");
    creator.followerCount = 12345;
    creator.postCount = 8;
    EXPECT_EQ(MineCreatorTile::countsLine(creator), QStringLiteral("1.2万 粉丝  ·  8 作品"));
    EXPECT_EQ(MineCreatorTile::interestLabel(creator), QStringLiteral("待补齐"));
    creator.mainInterests.append(CreatorTaxonomyItem { QStringLiteral("摄影") });
    EXPECT_EQ(MineCreatorTile::interestLabel(creator), QStringLiteral("摄影"));

    for (const bool fails : { false, true }) {
        SCOPED_TRACE(fails ? "failing" : "succeeding");
        // Each round has its own completer, declared before the tile because the tile's callback
        // captures it by reference. Its future stays open until the test answers, which keeps the
        // tile busy long enough to be examined.
        Completer<void> answer;
        int calls = 0;
        MineCreatorTile tile(creator, [&]() {
            ++calls;
            return answer.future();
        });
        std::exception_ptr passedOn;
        // The error handler stores what the task passes on, so the failing round can check that
        // the caller hears of it.
        fireAndForget(tile.unfollow(), [&](std::exception_ptr error) { passedOn = error; });
        EXPECT_TRUE(tile.busy());
        EXPECT_FALSE(tile.unfollowButton()->isEnabled());
        // This second call comes while the first is unanswered and must end without reaching the
        // callback, leaving calls at 1.
        fireAndForget(tile.unfollow());
        EXPECT_EQ(calls, 1) << "a tap while busy does nothing";
        if (fails)
            answer.fail(std::runtime_error("offline"));
        else
            answer.complete();
        // The answer is not assumed to take effect at once; events are run until the tile lets go
        // of the button.
        testsupport::runUntil([&] { return !tile.busy(); });
        EXPECT_TRUE(tile.unfollowButton()->isEnabled());
        // In the succeeding round the condition holds at once. In the failing round it waits for
        // the handler, which may run after the tile has stopped being busy.
        testsupport::runUntil([&] { return !fails || passedOn; });
        EXPECT_EQ(bool(passedOn), fails);
    }
}

} // namespace
