/*
 * Checks the rules that turn a conversation and the lookup tables around it into the texts and
 * pictures of one list row. Small builders make the friends, groups and conversations, which the
 * tests put into a ConversationRowSources; resolve combines them into a ConversationRowContent
 * whose fields are compared. matchesSearch works on such resolved rows, so the search test also
 * rests on how resolve picks its names. The time, badge and second-line rules are called directly
 * with plain values.
 */
#include "viewmodels/messages/conversation_row_rules.h"

#include <gtest/gtest.h>

#include <QTimeZone>

namespace {

using namespace ConversationRowRules;

QDateTime shanghai(int year, int month, int day, int hour, int minute)
{
    // The zone is spelled out, so the instant built here stays the same whatever zone the test
    // process runs in.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(QByteArrayLiteral("Asia/Shanghai")));
}

// The tests file the result under the same chat id they pass as imUserId. An omitted avatar stays
// empty, which makes a friend who has a name but no picture to offer.
FriendSummary rowFriend(const QString &imUserId, const QString &nickname, const QString &avatar = {})
{
    FriendSummary summary;
    summary.userId = 5;
    summary.imUserId = imUserId;
    summary.nickname = nickname;
    summary.avatarUrl = avatar;
    return summary;
}

// Leaving out the last text gives a conversation with no last message at all, which differs from
// one whose text is blank; the second-line test needs both. The avatar is not a parameter, so a
// test that needs one sets it afterwards.
ImConversation rowConversation(ImConversationKey key, const QString &title, std::optional<QString> last = std::nullopt)
{
    ImConversation conversation;
    conversation.key = std::move(key);
    conversation.title = title;
    conversation.lastMessageText = std::move(last);
    return conversation;
}

// Without an avatar this is the profile lacking a picture, the case that makes resolve ask for a
// profile lookup.
ChatGroupSummary rowGroup(const QString &name, const QString &avatar = {})
{
    ChatGroupSummary summary;
    summary.name = name;
    summary.avatarUrl = avatar;
    return summary;
}

TEST(ConversationRowRulesTest, FirstNonEmptyTrimsAndSkipsBlanks)
{
    EXPECT_EQ(firstNonEmpty(std::nullopt, QStringLiteral("  "), QStringLiteral(" Ann ")), QStringLiteral("Ann"));
    // U+3000 is the full-width space, which QString's trimming also treats as white space. The
    // comparison does not tell a null QString from an empty one, so only emptiness is fixed here.
    EXPECT_EQ(firstNonEmpty(QStringLiteral("\u3000"), std::nullopt), QString());
    EXPECT_EQ(firstNonEmpty(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("d")), QStringLiteral("d"));
}

TEST(ConversationRowRulesTest, TimeTextsAreLocalCalendarDays)
{
    // Now is a Wednesday, 2024-03-13 10:00 in Shanghai (the test runs with TZ=Asia/Shanghai).
    const QDateTime now = shanghai(2024, 3, 13, 10, 0);
    struct Case {
        const char *name;
        std::optional<QDateTime> time;
        QString expected;
    };
    // The cases sit on the edges of calendar days, not of 24-hour spans. 23:59 on the 12th is only
    // about ten hours before now, yet it already reads as yesterday. Weekday names stop after six
    // days, because seven days back is a Wednesday again, like today, and its name would be
    // ambiguous. A future day gets a date, and the date form carries no year, so 2023-03-13 reads
    // 3月13日.
    const QList<Case> cases {
        { "no time", std::nullopt, QString() },
        { "today", shanghai(2024, 3, 13, 9, 5), QStringLiteral("09:05") },
        { "just after midnight today", shanghai(2024, 3, 13, 0, 1), QStringLiteral("00:01") },
        { "yesterday late", shanghai(2024, 3, 12, 23, 59), QStringLiteral("昨天") },
        { "two days ago", shanghai(2024, 3, 11, 8, 0), QStringLiteral("星期一") },
        { "six days ago", shanghai(2024, 3, 7, 8, 0), QStringLiteral("星期四") },
        { "seven days ago", shanghai(2024, 3, 6, 8, 0), QStringLiteral("3月6日") },
        { "same date a year ago", shanghai(2023, 3, 13, 9, 0), QStringLiteral("3月13日") },
        { "a day after today", shanghai(2024, 3, 14, 9, 0), QStringLiteral("3月14日") },
        // 23:30 UTC is already the next morning in Shanghai.
        { "a UTC time on the local day", QDateTime(QDate(2024, 3, 12), QTime(23, 30), QTimeZone::utc()),
            QStringLiteral("07:30") },
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure in this pass, since the expectation itself is the same
        // line for all cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatConversationTime(c.time, now), c.expected);
    }
}

TEST(ConversationRowRulesTest, BadgesAndSecondLines)
{
    EXPECT_EQ(badgeText(0), QString());
    // A negative count is treated like zero and gives no badge, not a minus sign.
    EXPECT_EQ(badgeText(-1), QString());
    EXPECT_EQ(badgeText(99), QStringLiteral("99"));
    // 99 is the last count shown exactly; from 100 on the text is capped.
    EXPECT_EQ(badgeText(100), QStringLiteral("99+"));
    // A last message made only of spaces counts as missing, so the row shows the placeholder and
    // not an empty line.
    EXPECT_EQ(secondLineText(rowConversation(ImConversationKey::c2c(QStringLiteral("a")), {}, QStringLiteral("  "))),
        QStringLiteral("暂无新消息"));
    EXPECT_EQ(secondLineText(rowConversation(ImConversationKey::c2c(QStringLiteral("a")), {})), QStringLiteral("暂无新消息"));
    // The flag is one visible character built from two code points, four UTF-16 units in all.
    // Taking the first QChar, or even the first code point, would cut it apart, so the rule has to
    // work on whole visible characters after skipping the leading space.
    EXPECT_EQ(fallbackCharacter(QStringLiteral(" 🇨🇳中国")), QStringLiteral("🇨🇳"));
    EXPECT_EQ(fallbackCharacter(QStringLiteral(" ")), QStringLiteral("聊"));
    // An opening bracket is passed over, so the picture shows the first character of the name
    // inside it.
    EXPECT_EQ(fallbackCharacter(QStringLiteral("《书名》")), QStringLiteral("书"));
}

// Title and picture are chosen separately. In the first case the title comes from the remark, but
// the friend has no picture, so the image still falls through to the conversation's own avatar.
TEST(ConversationRowRulesTest, C2cTitleAndPictureComeFromRemarkFriendThenConversation)
{
    const ImConversation conversation = rowConversation(ImConversationKey::c2c(QStringLiteral("u1")),
        QStringLiteral("服务名"), QStringLiteral("晚上见"));
    ImConversation withAvatar = conversation;
    withAvatar.avatarUrl = QStringLiteral("https://img.example/im.png");
    struct Case {
        const char *name;
        ConversationRowSources sources;
        ImConversation conversation;
        QString title;
        QString image;
    };
    // Holds a friend nickname as well as the remark; with the remark alone the case could not show
    // which of the two wins.
    ConversationRowSources remark;
    remark.friendRemarks.insert(QStringLiteral("u1"), QStringLiteral("老王"));
    remark.friendsByChatId.insert(QStringLiteral("u1"), rowFriend(QStringLiteral("u1"), QStringLiteral("王五")));
    ConversationRowSources friendOnly;
    friendOnly.friendsByChatId.insert(
        QStringLiteral("u1"), rowFriend(QStringLiteral("u1"), QStringLiteral("王五"), QStringLiteral("https://img.example/f.png")));
    // The friend is found here but its nickname is a single space, so a record that exists must
    // still give way when its name is blank.
    ConversationRowSources blankFriend;
    blankFriend.friendsByChatId.insert(QStringLiteral("u1"), rowFriend(QStringLiteral("u1"), QStringLiteral(" ")));
    const QList<Case> cases {
        { "the remark wins", remark, withAvatar, QStringLiteral("老王"), QStringLiteral("https://img.example/im.png") },
        { "then the friend's nickname and picture", friendOnly, withAvatar, QStringLiteral("王五"),
            QStringLiteral("https://img.example/f.png") },
        { "a blank nickname falls to the title", blankFriend, conversation, QStringLiteral("服务名"), QString() },
        { "no friend record", {}, conversation, QStringLiteral("服务名"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ConversationRowContent row = resolve(c.conversation, c.sources);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.imageUrl, c.image);
    }
}

TEST(ConversationRowRulesTest, GroupTitleTakesRemarkOverrideProfileThenConversation)
{
    const ImConversationKey key = ImConversationKey::group(QStringLiteral("@TGS#1"));
    ImConversation conversation = rowConversation(key, QStringLiteral("服务群名"), QStringLiteral("开会"));
    // The spaces around the address are deliberate: the fallback image is expected without them
    // further down.
    conversation.avatarUrl = QStringLiteral(" https://img.example/im.png ");
    ConversationRowSources all;
    all.groupRemarks.insert(QStringLiteral("@TGS#1"), QStringLiteral("我的备注"));
    // Overrides are keyed with a "provider:" prefix, while remarks and profiles use the bare group
    // id. An entry stored under the other form would not be the key these tests expect to be
    // found.
    all.titleOverrides.insert(QStringLiteral("provider:@TGS#1"), QStringLiteral("新群名"));
    all.groupProfiles.insert(QStringLiteral("@TGS#1"), rowGroup(QStringLiteral("档案名"), QStringLiteral("https://img.example/p.png")));
    all.avatarOverrides.insert(QStringLiteral("provider:@TGS#1"), QStringLiteral("https://img.example/o.png"));

    ConversationRowContent row = resolve(conversation, all);
    EXPECT_EQ(row.title, QStringLiteral("我的备注")) << "a remark beats a newer title override";
    // The chosen group picture and the conversation's own avatar are kept in two fields, so the
    // conversation's picture stays available as a fallback.
    EXPECT_EQ(row.groupImageUrl, QStringLiteral("https://img.example/o.png"));
    EXPECT_EQ(row.fallbackImageUrl, QStringLiteral("https://img.example/im.png"));
    EXPECT_FALSE(row.needsProfileLookup);

    // Removing the top source of both title and picture uncovers the next one for each: the title
    // override for the name, the profile's address for the picture.
    ConversationRowSources noRemark = all;
    noRemark.groupRemarks.clear();
    noRemark.avatarOverrides.clear();
    row = resolve(conversation, noRemark);
    EXPECT_EQ(row.title, QStringLiteral("新群名"));
    EXPECT_EQ(row.groupImageUrl, QStringLiteral("https://img.example/p.png"));

    // Only a profile override is present, with a name but no picture. The conversation does have
    // an avatar, yet the row still wants a lookup, so that avatar does not count as the group's
    // picture.
    ConversationRowSources profileOnly;
    profileOnly.profileOverrides.insert(QStringLiteral("@TGS#1"), rowGroup(QStringLiteral("刚建的群")));
    row = resolve(conversation, profileOnly);
    EXPECT_EQ(row.title, QStringLiteral("刚建的群"));
    EXPECT_TRUE(row.needsProfileLookup) << "a profile without a picture asks the per-group lookup";

    // A lookup that found a picture replaces the row's profile, but the search keeps the conversation's title.
    profileOnly.profileLookups.insert(QStringLiteral("@TGS#1"), rowGroup(QStringLiteral("查到的群"), QStringLiteral("https://img.example/l.png")));
    row = resolve(conversation, profileOnly);
    EXPECT_EQ(row.title, QStringLiteral("查到的群"));
    EXPECT_EQ(row.groupImageUrl, QStringLiteral("https://img.example/l.png"));
    EXPECT_EQ(row.searchTitle, QStringLiteral("服务群名"));

    // With no sources at all the conversation's own title is the last resort.
    EXPECT_EQ(resolve(conversation, {}).title, QStringLiteral("服务群名"));
}

// Each row is searched by two names and its last message, not by every title it could have had.
// For the c2c row the names are Boss and Alice, so the service title svc finds nothing.
TEST(ConversationRowRulesTest, SearchMatchesNamesAndTheLastMessageCaseInsensitively)
{
    ConversationRowSources sources;
    sources.friendRemarks.insert(QStringLiteral("u1"), QStringLiteral("Boss"));
    sources.friendsByChatId.insert(QStringLiteral("u1"), rowFriend(QStringLiteral("u1"), QStringLiteral("Alice")));
    // This group has a remark, an override and a profile name together. The remark and the profile
    // name fill the two searchable places, which is why neither 改名 nor 原名 matches.
    sources.groupRemarks.insert(QStringLiteral("g1"), QStringLiteral("家人"));
    sources.titleOverrides.insert(QStringLiteral("provider:g1"), QStringLiteral("改名"));
    sources.groupProfiles.insert(QStringLiteral("g1"), rowGroup(QStringLiteral("亲戚群")));
    sources.titleOverrides.insert(QStringLiteral("provider:g2"), QStringLiteral("读书会"));
    const ConversationRowContent c2c = resolve(
        rowConversation(ImConversationKey::c2c(QStringLiteral("u1")), QStringLiteral("svc"), QStringLiteral("Lunch?")), sources);
    const ConversationRowContent remarked = resolve(
        rowConversation(ImConversationKey::group(QStringLiteral("g1")), QStringLiteral("原名"), QStringLiteral("周末聚餐")),
        sources);
    // With only an override, the override is the first name and the conversation's title takes the
    // second place, so the old name can still be found.
    const ConversationRowContent overridden
        = resolve(rowConversation(ImConversationKey::group(QStringLiteral("g2")), QStringLiteral("旧名")), sources);
    const ConversationRowContent stranger
        = resolve(rowConversation(ImConversationKey::c2c(QStringLiteral("u9")), QStringLiteral("Carol")), sources);
    struct Case {
        // Points at the resolved rows above, which live until the end of the test and so outlast
        // the list of cases.
        const ConversationRowContent *row;
        const char *query;
        bool matches;
    };
    const QList<Case> cases {
        { &c2c, "boss", true }, { &c2c, "ALICE", true }, { &c2c, "lunch", true }, { &c2c, "svc", false },
        { &c2c, "boss alice", true }, // across the joining space
        { &remarked, "家人", true }, { &remarked, "亲戚", true }, { &remarked, "聚餐", true },
        { &remarked, "改名", false }, { &remarked, "原名", false },
        { &overridden, "读书", true }, { &overridden, "旧名", true }, // the title counts as the second name
        { &stranger, "carol", true }, { &stranger, "   ", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query);
        // The query passes through searchQuery first, as UTF-8 text. A query of three spaces
        // matches even the stranger's row, so a blank search filters nothing out.
        EXPECT_EQ(matchesSearch(*c.row, searchQuery(QString::fromUtf8(c.query))), c.matches);
    }
}

} // namespace
