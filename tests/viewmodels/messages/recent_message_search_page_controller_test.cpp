/*
 * Checks the text helpers and the page controller behind the search in recent messages. The helper
 * tests cover where a keyword is highlighted and how a message's time is labelled. The controller
 * tests use SearchFixture to count the history pages read, and to see which messages are kept and
 * which are found, when a filter keeps reading, and what happens when paging sticks or the chat is
 * not ready or has ended.
 */
#include "viewmodels/messages/recent_message_search_page_controller.h"

#include "viewmodels/messages/recent_message_search_fixture.h"
#include "viewmodels/messages/recent_message_search_page_text.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace conversationpagetest;
using namespace recentsearchtest;
using testsupport::runTask;

namespace {

TEST(RecentMessageSearchTextTest, HighlightsFollowTheShownTextAndFallBackWhenLowerCasingMovesThem)
{
    using RecentMessageSearchText::matches;
    // Positions count UTF-16 units of the shown text, not of its lower-cased copy. In "İstanbul
    // stan" the lower-cased copy has "stan" at 2 and 10, since the first letter became two units;
    // one is taken off, giving 1 and 9. In "aaaa" the search goes on behind a hit, so "aa" is
    // found at 0 and 2 but not at 1. In the last row a match of two lower-cased units shrinks to
    // the one shown letter.
    const struct {
        const char *name;
        QString text;
        QString keyword;
        QList<RecentMessageSearchMatch> expected;
    } cases[] = {
        { "capital letters", QStringLiteral("Hello HELLO hello"), QStringLiteral("hello"), { { 0, 5 }, { 6, 5 }, { 12, 5 } } },
        { "no overlaps", QStringLiteral("aaaa"), QStringLiteral("aa"), { { 0, 2 }, { 2, 2 } } },
        { "empty keyword", QStringLiteral("abc"), QString(), {} },
        // "İ" lower-cases to two code units: the matches after it move back onto the shown letters.
        { "longer lower case before", QStringLiteral("İstanbul stan"), QStringLiteral("stan"), { { 1, 4 }, { 9, 4 } } },
        // A match that would end inside (or past) the letter that grew: plain text rather than a wrong cut.
        { "match inside a grown letter", QStringLiteral("abİ"), QStringLiteral("bi"), {} },
        { "at the very end", QStringLiteral("xİ"), QStringLiteral("i̇"), { { 1, 1 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<RecentMessageSearchMatch> found = matches(c.text, c.keyword);
        EXPECT_EQ(found, c.expected);
        for (const RecentMessageSearchMatch &match : found)
            EXPECT_LE(match.start + match.length, c.text.size());
    }
}

TEST(RecentMessageSearchTextTest, TimeLabelsCountLocalDays)
{
    // Half past midnight makes the difference between days and hours visible: 23:59 on the 9th is
    // 31 minutes ago and still counts as yesterday. Building both times in the system zone keeps
    // the labels the same on any machine.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30), QTimeZone::systemTimeZone());
    const auto at = [](QDate day, QTime time) {
        return Instant::fromDateTime(QDateTime(day, time, QTimeZone::systemTimeZone()));
    };
    using RecentMessageSearchText::time;
    EXPECT_EQ(time(at(QDate(2026, 3, 10), QTime(0, 5)), now), QStringLiteral("00:05"));
    EXPECT_EQ(time(at(QDate(2026, 3, 9), QTime(23, 59)), now), QStringLiteral("昨天 23:59"));
    EXPECT_EQ(time(at(QDate(2026, 3, 8), QTime(8, 0)), now), QStringLiteral("前天 08:00"));
    EXPECT_EQ(time(at(QDate(2026, 3, 7), QTime(8, 0)), now), QStringLiteral("03-07 08:00"));
    // A day in the future gets the date form as well.
    EXPECT_EQ(time(at(QDate(2026, 3, 11), QTime(9, 1)), now), QStringLiteral("03-11 09:01"));
}

TEST(RecentMessageSearchControllerTest, TextSearchReadsOnePageAndFindsTextsAndFileNames)
{
    SearchFixture f;
    f.pages = { { searchText(QStringLiteral("a"), 5, QStringLiteral("see the report")),
                    searchFile(QStringLiteral("b"), 4, QStringLiteral("Report-Q1.pdf")),
                    searchText(QStringLiteral("c"), 3, QStringLiteral("nothing")) },
        { searchText(QStringLiteral("a"), 6, QStringLiteral("report edited")) } };
    // Both extra messages contain the keyword but must not be found: one is recalled, the other
    // belongs to a different conversation.
    ImMessage recalled = searchText(QStringLiteral("r"), 2, QStringLiteral("report"));
    recalled.visibility = ImMessageVisibility::Recalled;
    f.pages[0].append(recalled);
    ImMessage elsewhere = searchText(QStringLiteral("x"), 1, QStringLiteral("report"));
    elsewhere.conversationKey = ImConversationKey::c2c(QStringLiteral("other"));
    f.pages[0].append(elsewhere);
    f.signInAndMarkGuardsReady();
    f.openSearch();

    EXPECT_EQ(f.asked, (QList<std::optional<QString>> { std::nullopt }));
    EXPECT_TRUE(f.found(QString()).isEmpty());
    // The keyword is trimmed and compared without regard to case, so it hits the text of "a" and
    // the file name of "b".
    EXPECT_EQ(f.found(QStringLiteral("  REPORT ")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(f.search->state().hasMore);

    // The second page gives "a" again: one copy, the later page's, sorted newest first.
    runTask(f.search->load());
    EXPECT_FALSE(f.search->state().hasMore);
    // The first page brought five ids and the second only repeats "a", so a size of four shows
    // that one message was not kept.
    ASSERT_EQ(f.search->state().messages.size(), 4);
    EXPECT_EQ(f.search->state().messages.front().text, QStringLiteral("report edited"));
    // With hasMore false a further load asks for nothing, so the count stays at two.
    runTask(f.search->load());
    EXPECT_EQ(f.asked.size(), 2);
}

TEST(RecentMessageSearchControllerTest, AFilterWithoutMatchesReadsUpToThreePagesAndStuckPagingFails)
{
    SearchFixture f;
    for (int i = 0; i < 5; ++i)
        f.pages.append({ searchText(QStringLiteral("t%1").arg(i), 100 - i, QStringLiteral("text")) });
    f.signInAndMarkGuardsReady();
    f.openSearch();
    // No loaded message is an image, so the controller goes on reading by itself: one page from
    // openSearch plus three more makes four of the five.
    f.search->selectFilter(RecentMessageSearchFilter::image, QString());
    runUntil([&f] { return !f.search->state().loading; });
    EXPECT_EQ(f.asked.size(), 4);
    EXPECT_TRUE(f.search->results(QString()).isEmpty());

    // Four pages are read, so the next cursor is "page-4". Its answer names "page-4" again, which
    // must end in a failure and not in an endless loop, and the page that came with it is not
    // added.
    f.stuckAt = QStringLiteral("page-4");
    runTask(f.search->load());
    EXPECT_TRUE(f.search->state().failed());
    EXPECT_EQ(f.search->state().messages.size(), 4);
}

TEST(RecentMessageSearchControllerTest, AnUnsyncedOrEndedChatLoadsNothing)
{
    SearchFixture f;
    f.pages = { { searchText(QStringLiteral("a"), 5, QStringLiteral("hello")) } };
    f.start();
    f.guardReady(false);
    f.openSearch();
    EXPECT_TRUE(f.search->state().failed());
    EXPECT_TRUE(f.asked.isEmpty());

    // The failure is not final: the same controller loads once the guard is ready.
    f.guardReady(true);
    runTask(f.search->load());
    EXPECT_EQ(f.found(QStringLiteral("hello")), QStringList { QStringLiteral("a") });
    // The loaded message is hidden as soon as the chat ends, without another load.
    f.terminatePeer();
    EXPECT_TRUE(f.found(QStringLiteral("hello")).isEmpty());
}

} // namespace
