// Adding a friend against the local platform: the messages tab's create menu opens "添加好友", a search by CoBo ID
// refuses an empty keyword and then finds the person, a request goes out through the request dialog and the other
// account sees it over REST, and the recommended people page on.
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/friends/friend_candidate_tile.h"
#include "components/friends/message_create_menu.h"
#include "pages/messages/add_friend_page.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/friends/add_friend_view_model.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace e2e {
namespace {

class AddFriendPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Through the "+" of the messages tab and its "添加朋友" entry.
    AddFriendPage *openAddFriend()
    {
        openMessagesTab();
        MessageCreateMenu *menu = nullptr;
        EXPECT_TRUE(reached([&] { return (menu = shown<MessageCreateMenu>(window.get())) != nullptr; }));
        if (!menu)
            return nullptr;
        // The tab's page has slid fully in.
        EXPECT_TRUE(reached([&] {
            MessagesPage *messages = shown<MessagesPage>(window.get());
            return messages && messages->mapTo(window.get(), QPoint()).x() == 0;
        }));
        window->resize(1440, 800);
        testsupport::runUntilSettled(20s);
        click(menu);
        EXPECT_TRUE(reached([&] { return shownButtonNamed(window.get(), QStringLiteral("message_create_action_addFriend")); }));
        EXPECT_FALSE(shownButtonNamed(window.get(), QStringLiteral("message_create_action_scan")));
        QWidget *surface = window->findChild<QWidget *>(QStringLiteral("message_create_menu_surface"));
        EXPECT_TRUE(surface && surface->isVisible());
        screenshot(QStringLiteral("create-menu"), { .sizes = { QSize() } });
        window->resize(440, 800);
        screenshot(QStringLiteral("create-menu"), { .sizes = { QSize() } });
        click(shownButtonNamed(window.get(), QStringLiteral("message_create_action_addFriend")));
        AddFriendPage *page = nullptr;
        EXPECT_TRUE(reached([&] { return (page = shown<AddFriendPage>(window.get())) != nullptr; }));
        return page;
    }

    // The model row of the candidate with this id in the list shown, or -1.
    [[nodiscard]] static int rowOfCandidate(AddFriendPage *page, qint64 id)
    {
        NuvoPagedListBase *list = page->currentList();
        if (!list || !list->model())
            return -1;
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const FriendCandidate *candidate = PagedListModel::itemOf<FriendCandidate>(list->model()->index(row));
            if (candidate && candidate->id == id)
                return row;
        }
        return -1;
    }

    [[nodiscard]] static QString buttonLabel(AddFriendPage *page, int row)
    {
        return page->currentList()->model()->index(row).data(FriendCandidateTile::ButtonLabelRole).toString();
    }

    static void clickButtonOf(AddFriendPage *page, int row)
    {
        NuvoListView *view = page->currentList()->listView();
        const QModelIndex index = page->currentList()->model()->index(row);
        view->scrollTo(index);
        testsupport::runUntilIdle();
        const QPoint at = FriendCandidateTile::buttonRect(view->visualRect(index)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    }

    void typeAndSearch(AddFriendPage *page, const QString &text)
    {
        page->input()->clear();
        QTest::keyClicks(page->input(), text);
        click(shownButtonNamed(page, QStringLiteral("add_friend_search_submit")));
    }
};

TEST_F(AddFriendPlatformJourneyTest, SearchByCoboIdSendsARequestTheOtherAccountSeesAndRecommendationsPage)
{
    signInAs(kFirstPhone);
    AddFriendPage *page = openAddFriend();
    ASSERT_TRUE(page);
    PagedStore *recommendations = page->viewModel()->recommendations().get();
    ASSERT_TRUE(reached([&] { return recommendations->firstPageLoaded() && recommendations->count() == 20; }))
        << recommendations->count();
    screenshot(QStringLiteral("add-friend-recommendations"));

    // A rule error first: nothing is searched.
    typeAndSearch(page, QStringLiteral("   "));
    auto *error = page->findChild<QLabel *>(QStringLiteral("add_friend_search_error"));
    ASSERT_TRUE(error);
    ASSERT_TRUE(reached([&] { return error->isVisible(); }));
    EXPECT_EQ(error->text(), QStringLiteral("请输入 CoBo 号或手机号"));
    EXPECT_FALSE(page->viewModel()->state().keyword);
    screenshot(QStringLiteral("add-friend-field-error"));
    QTest::keyClicks(page->input(), QStringLiteral("x"));
    EXPECT_TRUE(error->isHidden()) << "an edit removes the error";

    // Nobody has this CoBo ID.
    typeAndSearch(page, QStringLiteral("nobody_here"));
    ASSERT_TRUE(reached([&] {
        return page->viewModel()->searchResults() && page->viewModel()->searchResults()->firstPageLoaded();
    }));
    EXPECT_EQ(page->viewModel()->searchResults()->count(), 0);
    screenshot(QStringLiteral("add-friend-empty"));

    // 老周聊技术 by his CoBo ID: one hit to add.
    typeAndSearch(page, QStringLiteral(" laozhou "));
    int row = -1;
    ASSERT_TRUE(reached([&] { return (row = rowOfCandidate(page, 10008)) >= 0; }));
    EXPECT_EQ(page->viewModel()->searchResults()->count(), 1);
    EXPECT_EQ(buttonLabel(page, row), QStringLiteral("添加"));
    EXPECT_EQ(page->currentList()->model()->index(row).data(FriendCandidateTile::SecondLineRole).toString(),
        QStringLiteral("CoBo号 laozhou"));
    screenshot(QStringLiteral("add-friend-search-result"));

    clickButtonOf(page, row);
    QPlainTextEdit *message = nullptr;
    ASSERT_TRUE(reached([&] {
        message = window->findChild<QPlainTextEdit *>(QStringLiteral("friend_request_message"));
        return message && message->isVisible();
    }));
    EXPECT_EQ(message->toPlainText(), QStringLiteral("你好，我想添加你为好友"));
    EXPECT_EQ(buttonLabel(page, row), QStringLiteral("处理中"));
    screenshot(QStringLiteral("add-friend-request-dialog"), { .sizes = { QSize() } });
    // Typed as an input method commits it: the whole text at once.
    message->selectAll();
    message->insertPlainText(QStringLiteral("我是小雨，想请教技术问题"));
    click(shownButton(window.get(), QStringLiteral("发送申请")));
    ASSERT_TRUE(reached([&] { return buttonLabel(page, row) == QStringLiteral("已申请"); }));

    // 老周 sees the request over REST.
    const QString laozhou = signedInToken(QStringLiteral("13800000008"));
    const Json incoming = platformRequest("GET", QStringLiteral("/api/v1/friend_requests?direction=incoming"), nullptr, laozhou);
    ASSERT_EQ(incoming["code"], 0) << incoming.dump();
    bool seen = false;
    for (const Json &request : incoming["data"]["items"]) {
        if (request["requester_user_id"] == 10001) {
            seen = true;
            EXPECT_EQ(request["request_message"], "我是小雨，想请教技术问题");
            EXPECT_EQ(request["status"], "pending");
        }
    }
    EXPECT_TRUE(seen) << incoming.dump();

    // Cleared, the recommendations come back and page on to their end.
    click(shownButtonNamed(page, QStringLiteral("add_friend_search_clear")));
    ASSERT_TRUE(reached([&] { return !page->viewModel()->state().keyword && page->currentList()->isVisible(); }));
    EXPECT_TRUE(page->input()->text().isEmpty());
    NuvoListView *view = page->currentList()->listView();
    ASSERT_TRUE(reached([&] {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        return recommendations->count() > 20 && !recommendations->nextCursor();
    })) << recommendations->count();

    // F5 while the field has the focus reads the recommendations again from their first page.
    page->input()->setFocus();
    QTest::keyClick(page->input(), Qt::Key_F5);
    ASSERT_TRUE(reached([&] { return recommendations->count() == 20 && recommendations->nextCursor(); }))
        << recommendations->count();
}

TEST_F(AddFriendPlatformJourneyTest, AReceivedRequestIsAcceptedFromTheFoundCandidate)
{
    // 旅行者苏苏 (10006) asked 林小雨 to be friends; found by her CoBo ID, her card offers "同意".
    signInAs(kFirstPhone);
    AddFriendPage *page = openAddFriend();
    ASSERT_TRUE(page);
    typeAndSearch(page, QStringLiteral("susu"));
    int row = -1;
    ASSERT_TRUE(reached([&] { return (row = rowOfCandidate(page, 10006)) >= 0; }));
    EXPECT_EQ(buttonLabel(page, row), QStringLiteral("同意"));
    clickButtonOf(page, row);
    ASSERT_TRUE(reached([&] { return buttonLabel(page, row) == QStringLiteral("已是好友"); }));

    const Json friends = platformRequest("GET", QStringLiteral("/api/v1/friends"), nullptr, signedInToken(kFirstPhone));
    bool befriended = false;
    for (const Json &item : friends["data"]["items"])
        befriended = befriended || item["friend_user_id"] == 10006;
    EXPECT_TRUE(befriended) << friends.dump();
}

} // namespace
} // namespace e2e
