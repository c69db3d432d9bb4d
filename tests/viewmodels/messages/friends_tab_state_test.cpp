/*
 * Checks the friends tab in two layers: the static functions that file, order and filter friends,
 * and the state object that applies them to the container's friend list. In the state tests a list
 * enters through an overridden provider, the event loop runs until the body has left loading, and
 * the test then reads the body, letters and sections. Remarks are looked up by chat user id, not
 * by friend id. Opening a friend answers through signals, so spies must be attached first.
 */
#include "viewmodels/messages/friends_tab_state.h"

#include "viewmodels/messages/friends_tab_fixture.h"
#include "viewmodels/messages/friends_tab_sections.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using friendstabtest::FriendsTabFixture;
using friendstabtest::friendNamed;
using friendstabtest::manyFriends;
using testsupport::runUntil;

// Keeps one letter per section without merging, so a letter that wrongly got two sections appears
// twice in the comparison.
QStringList sectionLetters(const QList<FriendsTabSection> &sections)
{
    QStringList letters;
    for (const FriendsTabSection &section : sections)
        letters << section.letter;
    return letters;
}

// The letter is tried from the sort key first, then from the nickname, and "#" is the fallback. "
// zhang " is trimmed and gives Z; "9lives" starts with no letter, so bob's nickname decides and
// gives B.
TEST(FriendsTabSectionsTest, FilesEachFriendUnderItsLetterWithHashLast)
{
    const struct {
        FriendSummary friendSummary;
        QString letter;
    } cases[] = {
        { friendNamed(1, QStringLiteral("Zed"), QStringLiteral(" zhang ")), QStringLiteral("Z") },
        { friendNamed(2, QStringLiteral("bob"), QStringLiteral("9lives")), QStringLiteral("B") },
        { friendNamed(3, QStringLiteral("王小明")), QStringLiteral("#") },
        { friendNamed(4, QStringLiteral("  ")), QStringLiteral("#") },
        { friendNamed(5, QStringLiteral("王五"), QStringLiteral("wangwu")), QStringLiteral("W") },
        { friendNamed(6, QStringLiteral("ßen")), QStringLiteral("#") }, // upper-cases to two letters
    };
    QList<FriendSummary> all;
    for (const auto &row : cases) {
        SCOPED_TRACE(row.friendSummary.nickname.toStdString());
        EXPECT_EQ(FriendsTabSections::contactIndex(row.friendSummary), row.letter);
        all << row.friendSummary;
    }
    // Rows 3, 4 and 6 share "#", yet it is listed once. It comes last although its character code
    // is lower than that of A.
    EXPECT_EQ(FriendsTabSections::letters(all),
        (QStringList { QStringLiteral("B"), QStringLiteral("W"), QStringLiteral("Z"), QStringLiteral("#") }));
    EXPECT_EQ(FriendsTabSections::sortedLetters({ QStringLiteral("#"), QStringLiteral("Z"), QStringLiteral("A") }),
        (QStringList { QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("#") }));
}

// The key "lan" comes before "li", which puts friend 1 first. The other three keys are equal once
// case is ignored, so the nickname Al puts 5 next, and the two named Li fall back to their ids, 3
// before 9.
TEST(FriendsTabSectionsTest, OrdersBySortKeyIgnoringCaseThenNicknameThenId)
{
    const QList<FriendSummary> friends { friendNamed(9, QStringLiteral("Li"), QStringLiteral("LI")),
        friendNamed(3, QStringLiteral("Li"), QStringLiteral("li")), friendNamed(5, QStringLiteral("Al"), QStringLiteral("Li")),
        friendNamed(1, QStringLiteral("Lan"), QStringLiteral("lan")) };
    // The remark changes only the name shown, trimmed of its spaces. Sorting still uses the
    // nickname: ordered by the remark, friend 3 would come after 9.
    QHash<QString, QString> remarks { { QStringLiteral("im-3"), QStringLiteral(" 老李 ") } };
    const QList<FriendsTabSection> sections = FriendsTabSections::sections(friends, remarks);
    // Asserted, not merely expected, because first() below needs a section to exist.
    ASSERT_EQ(sectionLetters(sections), QStringList { QStringLiteral("L") });
    QList<qint64> ids;
    QStringList names;
    for (const FriendsTabEntry &entry : sections.first().entries) {
        ids << entry.friendSummary.userId;
        names << entry.displayName;
    }
    EXPECT_EQ(ids, (QList<qint64> { 1, 5, 3, 9 }));
    EXPECT_EQ(names, (QStringList { QStringLiteral("Lan"), QStringLiteral("Al"), QStringLiteral("老李"), QStringLiteral("Li") }));
    // Text made of spaces counts as empty, and the text chosen is returned trimmed.
    EXPECT_EQ(FriendsTabSections::firstNonEmpty({ QString(), QStringLiteral("  "), QStringLiteral(" Ann ") }),
        QStringLiteral("Ann"));
    EXPECT_EQ(FriendsTabSections::firstNonEmpty({ QStringLiteral(" "), QString() }), QString());
}

TEST(FriendsTabSectionsTest, SearchMatchesRemarkNicknameOrSortKeyIgnoringCase)
{
    const QList<FriendSummary> friends { friendNamed(1, QStringLiteral("Alice"), QStringLiteral("alice")),
        friendNamed(2, QStringLiteral("张伟"), QStringLiteral("ZhangWei")), friendNamed(3, QStringLiteral("Bob")) };
    const QHash<QString, QString> remarks { { QStringLiteral("im-3"), QStringLiteral("大学室友Rob") } };
    // Returns ids in the order the filter leaves them, so the comparisons also show that filtering
    // does not reorder friends.
    const auto ids = [&](const QString &query) {
        QList<qint64> found;
        for (const FriendSummary &kept : FriendsTabSections::filter(friends, remarks, query))
            found << kept.userId;
        return found;
    };
    // A query of spaces filters nothing. " LIC " is trimmed and found inside "alice" without
    // regard to case, so a match may start anywhere in the text.
    EXPECT_EQ(ids(QStringLiteral("  ")), (QList<qint64> { 1, 2, 3 }));
    EXPECT_EQ(ids(QStringLiteral(" LIC ")), QList<qint64> { 1 });
    EXPECT_EQ(ids(QStringLiteral("wei")), QList<qint64> { 2 });
    // Matches inside friend 3's remark across the change of script, with the capital R folded.
    EXPECT_EQ(ids(QStringLiteral("室友r")), QList<qint64> { 3 });
    EXPECT_EQ(ids(QStringLiteral("b")), QList<qint64> { 3 });
    EXPECT_TRUE(ids(QStringLiteral("xyz")).isEmpty());
}

TEST(FriendsTabStateTest, ShowsEmptyStatesHidesTheRailWhileSearchingAndOpensConversations)
{
    {
        // With no friends at all, a search text must not turn the body into noMatches; the empty
        // list takes precedence.
        FriendsTabFixture f({});
        FriendsTabState state(*f.container);
        runUntil([&state] { return state.body() != FriendsTabState::Body::loading; });
        state.setSearchText(QStringLiteral("a"));
        EXPECT_EQ(state.body(), FriendsTabState::Body::noFriends);
        EXPECT_FALSE(state.showsRail());
    }
    // Amy's chat id has spaces around it and Ben has none, which prepares the two outcomes of
    // openFriend() below.
    FriendsTabFixture f({ friendNamed(1, QStringLiteral("Amy"), {}, QStringLiteral(" im-amy ")),
        friendNamed(2, QStringLiteral("Ben"), {}, QStringLiteral("")) });
    FriendsTabState state(*f.container);
    runUntil([&state] { return state.body() == FriendsTabState::Body::sections; });
    EXPECT_TRUE(state.showsRail());
    EXPECT_EQ(state.availableLetters(), (QStringList { QStringLiteral("A"), QStringLiteral("B") }));
    // One section remains, so it is the search text and not a lack of sections that hides the
    // rail.
    state.setSearchText(QStringLiteral("be"));
    EXPECT_FALSE(state.showsRail());
    EXPECT_EQ(sectionLetters(state.sections()), QStringList { QStringLiteral("B") });
    state.setSearchText(QStringLiteral("nobody"));
    EXPECT_EQ(state.body(), FriendsTabState::Body::noMatches);

    // A spy records only what is emitted after its construction, so both are set up before the
    // first openFriend().
    QSignalSpy navigations(&state, &FriendsTabState::navigationRequested);
    QSignalSpy toasts(&state, &FriendsTabState::toastRequested);
    state.openFriend(friendNamed(1, QStringLiteral("Amy"), {}, QStringLiteral(" im-amy ")));
    ASSERT_EQ(navigations.size(), 1);
    // The route contains the chat id without its spaces.
    EXPECT_TRUE(navigations[0][0].toString().startsWith(QStringLiteral("/conversations/c2c/im-amy")))
        << navigations[0][0].toString().toStdString();
    // Without a chat id there is no conversation to open: the navigation count stays at 1 and a
    // toast explains why.
    state.openFriend(friendNamed(2, QStringLiteral("Ben"), {}, QStringLiteral("")));
    EXPECT_EQ(navigations.size(), 1);
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0][0].toString(), QStringLiteral("该好友的聊天账号尚未就绪，请稍后再试"));
}

TEST(FriendsTabStateTest, TheActiveLetterFollowsTheHeadersUnlessAJumpRuns)
{
    FriendsTabFixture f(manyFriends());
    FriendsTabState state(*f.container);
    runUntil([&state] { return state.body() == FriendsTabState::Body::sections; });
    // Each entry is a letter and its header's offset from the top. C at 1 already counts as
    // reached while K at 200 does not, so C becomes active, not B. In the next call no header has
    // reached the top and the nearer one, K at 30, is taken.
    const QList<FriendsTabHeaderPosition> headers { { QStringLiteral("B"), -20 }, { QStringLiteral("C"), 1 },
        { QStringLiteral("K"), 200 } };
    state.syncActiveLetter(headers, true, false);
    EXPECT_EQ(state.activeLetter(), QStringLiteral("C"));
    state.syncActiveLetter({ { QStringLiteral("K"), 30 }, { QStringLiteral("M"), 300 } }, true, false);
    EXPECT_EQ(state.activeLetter(), QStringLiteral("K"));
    // At the very end the last header wins even though it is far from the top.
    state.syncActiveLetter(headers, true, true);
    EXPECT_EQ(state.activeLetter(), QStringLiteral("K"));

    // Each jump gets its own number, and a newer jump replaces the older one. Ending S after W has
    // begun returns false and leaves W running, so the late end of an abandoned scroll cannot
    // release the letter.
    const int first = state.beginJump(QStringLiteral("S"));
    const int second = state.beginJump(QStringLiteral("W"));
    EXPECT_EQ(state.activeLetter(), QStringLiteral("W"));
    // Without a jump these headers would make C active, as above; while one runs, the jump's
    // target stays.
    state.syncActiveLetter(headers, true, false);
    EXPECT_EQ(state.activeLetter(), QStringLiteral("W"));
    EXPECT_FALSE(state.endJump(first));
    EXPECT_TRUE(state.isJumping());
    EXPECT_TRUE(state.endJump(second));
    EXPECT_FALSE(state.isJumping());

    // A letter without a section marks the first available one on the rail.
    state.setActiveLetter(QStringLiteral("Q"));
    EXPECT_EQ(state.railLetter(), QStringLiteral("A"));
}

} // namespace
