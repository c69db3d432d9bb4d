/*
 * Feeds plain values to the static rules of FriendCandidateTile and compares what comes back, so
 * no tile is built here. The first test runs one person through a table of optional texts to fix
 * which of them wins the second line. The second test pins single results for names, initials,
 * button states and the button width.
 */
#include "api/im/friend_candidate.h"
#include "components/friends/friend_candidate_tile.h"

#include <gtest/gtest.h>

namespace {

TEST(FriendCandidateTileTest, TheSecondLineNamesTheSubtitleTheLabelOrThePlatformId)
{
    // The CoBo id is only blanks and the public code is padded, so the first row shows the blank
    // id being passed over and " U-77 " being trimmed.
    FriendCandidate person;
    person.coboId = QStringLiteral("  ");
    person.publicUserCode = QStringLiteral(" U-77 ");
    // In a row, {} means an empty label but an absent optional. The contact row also has a
    // subtitle, which shows that the contact wins over it.
    const struct {
        const char *name;
        QString label;
        std::optional<QString> subtitle, contactName, maskedPhone;
        QString expected;
    } rows[] = {
        { "platform id from the public code", {}, {}, {}, {}, QStringLiteral("CoBo号 U-77") },
        { "recommendation label", QStringLiteral("3 位共同好友"), {}, {}, {}, QStringLiteral("3 位共同好友") },
        { "subtitle first", QStringLiteral("3 位共同好友"), QStringLiteral("来自群聊"), {}, {}, QStringLiteral("来自群聊") },
        { "contact", {}, QStringLiteral("来自群聊"), QStringLiteral("小周"), QStringLiteral("138****0008"),
            QStringLiteral("通讯录：小周") },
        { "contact without a name", {}, {}, {}, QStringLiteral("138****0008"), QStringLiteral("通讯录：") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        person.recommendationLabel = row.label;
        EXPECT_EQ(FriendCandidateTile::secondLineOf(person, row.subtitle, row.contactName, row.maskedPhone), row.expected);
    }
}

TEST(FriendCandidateTileTest, NamesStatesAndTheButtonWidthFollowTheirRules)
{
    EXPECT_EQ(FriendCandidateTile::nameOf(QStringLiteral(" \u3000 ")), QStringLiteral("CoBo 用户"));
    EXPECT_EQ(FriendCandidateTile::nameOf(QStringLiteral(" 墨白 ")), QStringLiteral("墨白"));
    EXPECT_EQ(FriendCandidateTile::initialOf(QString::fromUtf8("😀猫")), QString::fromUtf8("😀"));
    // The "<" is passed over and the name is not read as markup, so the initial is the "s" of
    // "span".
    EXPECT_EQ(FriendCandidateTile::initialOf(QStringLiteral("<span>墨白")), QStringLiteral("s"));
    EXPECT_EQ(FriendCandidateTile::shownState(QStringLiteral("incoming_pending"), true), QStringLiteral("incoming_view"));
    EXPECT_EQ(FriendCandidateTile::shownState(QStringLiteral("incoming_pending"), false), QStringLiteral("incoming_pending"));
    EXPECT_EQ(FriendCandidateTile::shownState(QStringLiteral("friend"), true), QStringLiteral("friend"));
    // The width stays between 72 and 240 here: 2.0 gives 120, while 0.5 ends at the lower bound
    // and 10.0 at the upper.
    EXPECT_EQ(FriendCandidateTile::buttonWidth(1.0), 72);
    EXPECT_EQ(FriendCandidateTile::buttonWidth(2.0), 120);
    EXPECT_EQ(FriendCandidateTile::buttonWidth(10.0), 240);
    EXPECT_EQ(FriendCandidateTile::buttonWidth(0.5), 72);
}

} // namespace
