/*
 * Walks the message search page of one conversation through a single story: first load, a typed
 * keyword, a kind filter and the end of the session. Each step starts from the state the former
 * one left, so the order of the blocks matters. The fixture supplies the messages and the session.
 */
#include "pages/messages/recent_message_search_page.h"

#include "components/common/nuvo_secondary_app_bar.h"
#include "pages/messages/recent_message_search_page_results.h"
#include "viewmodels/messages/recent_message_search_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace conversationpagetest;
using namespace recentsearchtest;

namespace {

TEST(RecentMessageSearchPageTest, ThePageShowsHighlightedResultsAndSigningOutClearsThem)
{
    SearchFixture f;
    f.pages = { { searchText(QStringLiteral("a"), 5, QStringLiteral("Hello there")),
        searchFile(QStringLiteral("f"), 4, QStringLiteral("hello.txt")) } };
    f.signInAndMarkGuardsReady();
    QWidget host;
    host.resize(390, 844);
    auto *page = new RecentMessageSearchPage(
        *f.container, new RecentMessageSearchPageController(*f.container, ImConversationKey::c2c(kPeer)), &host);
    page->resize(host.size());
    host.show();
    EXPECT_EQ(page->appBar()->title(), QStringLiteral("查找聊天记录"));
    runUntil([page] { return !page->controller()->state().loading; });
    drainEvents();
    EXPECT_EQ(page->stateLabel()->text(), QStringLiteral("输入关键词查找聊天记录"));
    EXPECT_FALSE(page->progressLine()->isVisibleTo(page));
    EXPECT_EQ(page->footerButton()->text(), QStringLiteral("加载更早的记录"));

    // The caption and rows are read straight after setText, without running the event loop, so the
    // search must answer synchronously from the messages already loaded.
    page->searchField()->setText(QStringLiteral("HELLO"));
    EXPECT_EQ(page->caption()->text(), QStringLiteral("以下是含有 “HELLO” 的聊天记录"));
    ASSERT_EQ(page->results()->rows().size(), 2);
    // The match covers the five characters of “Hello” at position 0, found although the keyword is
    // in capitals.
    EXPECT_EQ(page->results()->rows().at(0).matches, (QList<RecentMessageSearchMatch> { { 0, 5 } }));
    EXPECT_EQ(page->results()->rows().at(1).preview, QStringLiteral("hello.txt"));

    page->filterChips().at(1)->click();
    drainEvents();
    // The picture filter browses by time, so the keyword field is locked and its caption hidden.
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
