#include "pages/messages/recent_message_search_page.h"

#include "components/common/nuvo_secondary_app_bar.h"
#include "pages/messages/conversation_page_state_fixture.h"
#include "pages/messages/recent_message_search_page_controller.h"
#include "pages/messages/recent_message_search_page_results.h"
#include "pages/messages/recent_message_search_page_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace conversationpagetest;
using testsupport::runTask;

namespace {

ImMessage searchText(const QString &id, int second, const QString &text)
{
    ImMessage message = pageMessage(id, second);
    message.text = text;
    return message;
}

ImMessage searchFile(const QString &id, int second, const QString &name)
{
    ImMessage message = pageMessage(id, second);
    message.kind = ImMessageKind::File;
    message.text.clear();
    message.file = ImFileContent { name, 10, QStringLiteral("https://files.test/") + id, std::nullopt };
    return message;
}

// The conversation's history in pages of the fake client, newest page first; each answers the id of the page
// after it.
struct SearchFixture : ConversationPageFixture {
    QList<QList<ImMessage>> pages;
    QList<std::optional<QString>> asked;
    std::optional<QString> stuckAt;

    SearchFixture()
    {
        client->onLoadHistoryPage = [this](ImConversationKey, std::optional<QString> before,
                                        qint64) -> QCoro::Task<ImHistoryPage> {
            asked << before;
            const int index = before ? before->mid(5).toInt() : 0;
            ImHistoryPage page;
            page.messages = pages.value(index);
            if (stuckAt && before == stuckAt)
                page.nextBeforeMessageId = before;
            else if (index + 1 < pages.size())
                page.nextBeforeMessageId = QStringLiteral("page-%1").arg(index + 1);
            co_return page;
        };
    }

    std::unique_ptr<RecentMessageSearchPageController> search;

    void openSearch()
    {
        search = std::make_unique<RecentMessageSearchPageController>(*container, ImConversationKey::c2c(kPeer));
        runTask(search->load());
    }

    [[nodiscard]] QStringList found(const QString &keyword) const
    {
        QStringList ids;
        for (const ImMessage &message : search->results(keyword))
            ids << message.id;
        return ids;
    }
};

TEST(RecentMessageSearchTextTest, HighlightsFollowTheShownTextAndFallBackWhenLowerCasingMovesThem)
{
    using RecentMessageSearchText::matches;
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
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30), QTimeZone::systemTimeZone());
    const auto at = [](QDate day, QTime time) {
        return Instant::fromDateTime(QDateTime(day, time, QTimeZone::systemTimeZone()));
    };
    using RecentMessageSearchText::time;
    EXPECT_EQ(time(at(QDate(2026, 3, 10), QTime(0, 5)), now), QStringLiteral("00:05"));
    EXPECT_EQ(time(at(QDate(2026, 3, 9), QTime(23, 59)), now), QStringLiteral("昨天 23:59"));
    EXPECT_EQ(time(at(QDate(2026, 3, 8), QTime(8, 0)), now), QStringLiteral("前天 08:00"));
    EXPECT_EQ(time(at(QDate(2026, 3, 7), QTime(8, 0)), now), QStringLiteral("03-07 08:00"));
    EXPECT_EQ(time(at(QDate(2026, 3, 11), QTime(9, 1)), now), QStringLiteral("03-11 09:01"));
}

TEST(RecentMessageSearchControllerTest, TextSearchReadsOnePageAndFindsTextsAndFileNames)
{
    SearchFixture f;
    f.pages = { { searchText(QStringLiteral("a"), 5, QStringLiteral("see the report")),
                    searchFile(QStringLiteral("b"), 4, QStringLiteral("Report-Q1.pdf")),
                    searchText(QStringLiteral("c"), 3, QStringLiteral("nothing")) },
        { searchText(QStringLiteral("a"), 6, QStringLiteral("report edited")) } };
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
    EXPECT_EQ(f.found(QStringLiteral("  REPORT ")), (QStringList { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(f.search->state().hasMore);

    // The second page gives "a" again: one copy, the later page's, sorted newest first.
    runTask(f.search->load());
    EXPECT_FALSE(f.search->state().hasMore);
    ASSERT_EQ(f.search->state().messages.size(), 4);
    EXPECT_EQ(f.search->state().messages.front().text, QStringLiteral("report edited"));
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
    f.search->selectFilter(RecentMessageSearchFilter::image, QString());
    runUntil([&f] { return !f.search->state().loading; });
    EXPECT_EQ(f.asked.size(), 4);
    EXPECT_TRUE(f.search->results(QString()).isEmpty());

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

    f.guardReady(true);
    runTask(f.search->load());
    EXPECT_EQ(f.found(QStringLiteral("hello")), QStringList { QStringLiteral("a") });
    f.terminatePeer();
    EXPECT_TRUE(f.found(QStringLiteral("hello")).isEmpty());
}

TEST(RecentMessageSearchPageTest, ThePageShowsHighlightedResultsAndSigningOutClearsThem)
{
    SearchFixture f;
    f.pages = { { searchText(QStringLiteral("a"), 5, QStringLiteral("Hello there")),
        searchFile(QStringLiteral("f"), 4, QStringLiteral("hello.txt")) } };
    f.signInAndMarkGuardsReady();
    QWidget host;
    host.resize(390, 844);
    auto *page = new RecentMessageSearchPage(*f.container, ImConversationKey::c2c(kPeer), &host);
    page->resize(host.size());
    host.show();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("查找聊天记录"));
    runUntil([page] { return !page->controller()->state().loading; });
    drainEvents();
    EXPECT_EQ(page->stateLabel()->text(), QStringLiteral("输入关键词查找聊天记录"));
    EXPECT_FALSE(page->progressLine()->isVisibleTo(page));
    EXPECT_EQ(page->footerButton()->text(), QStringLiteral("加载更早的记录"));

    page->searchField()->setText(QStringLiteral("HELLO"));
    EXPECT_EQ(page->caption()->text(), QStringLiteral("以下是含有 “HELLO” 的聊天记录"));
    ASSERT_EQ(page->results()->rows().size(), 2);
    EXPECT_EQ(page->results()->rows().at(0).matches, (QList<RecentMessageSearchMatch> { { 0, 5 } }));
    EXPECT_EQ(page->results()->rows().at(1).preview, QStringLiteral("hello.txt"));

    page->filterChips().at(1)->click();
    drainEvents();
    EXPECT_FALSE(page->searchField()->isEnabled());
    EXPECT_FALSE(page->caption()->isVisibleTo(page));
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("按时间浏览图片"));

    f.session().clear();
    drainEvents();
    EXPECT_TRUE(page->notCurrentLabel()->isVisibleTo(page));
    EXPECT_TRUE(page->controller()->state().messages.isEmpty());
    EXPECT_FALSE(page->controller()->state().hasMore);
}

} // namespace
