// The friend requests of the running application against the local platform: 林小雨 opens "新的朋友" from the
// friends tab of the messages page, accepts 旅行者苏苏's request, rejects 健身教练Kiki's and withdraws her own to
// 插画师墨白; then 老周聊技术 asks to be her friend from another client and the "新的朋友" card counts it.
#include "api/im/friend_request_summary.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "pages/messages/contact_friends_page.h"
#include "pages/messages/friend_request_delegate.h"
#include "pages/messages/friends_tab.h"
#include "pages/messages/friends_tab_model.h"
#include "pages/messages/message_tab_bar.h"
#include "pages/messages/new_friends_page.h"
#include "stores/paging/paged_list_model.h"
#include "viewmodels/friends/new_friends_view_model.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QAbstractButton>

namespace e2e {
namespace {

constexpr qint64 kXiaoyu = 10001;
constexpr qint64 kSusu = 10006;
constexpr qint64 kMobai = 10007;
constexpr qint64 kLaozhou = 10008;
constexpr qint64 kKiki = 10009;
const QString kLaozhouPhone = QStringLiteral("13800000008");

class FriendListsPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Screenshots at the phone's size and at 1440 × 900.
    FriendListsPlatformJourneyTest() { shotSizes = kJourneyShotSizes; }

    // The messages tab's "好友" tab once its rows are in.
    FriendsTab *openFriendsTab()
    {
        openPrimaryTab(QStringLiteral("消息"));
        MessagesPage *messages = nullptr;
        if (!reached([&] {
                messages = shown<MessagesPage>(window.get());
                return messages && messages->tabBar();
            }))
            return nullptr;
        QTest::mouseClick(messages->tabBar(), Qt::LeftButton, {}, messages->tabBar()->tabRect(1).center());
        FriendsTab *friends = nullptr;
        if (!reached([&] {
                friends = qobject_cast<FriendsTab *>(messages->friendsTab());
                return friends && friends->isVisible() && newFriendsCard(friends) >= 0;
            }))
            return nullptr;
        return friends;
    }

    [[nodiscard]] static int newFriendsCard(FriendsTab *friends)
    {
        for (int row = 0; row < friends->model()->rowCount(); ++row)
            if (friends->model()->index(row).data(FriendsTabModel::CardIdRole).toString() == FriendsTabModel::kNewFriendsCard)
                return row;
        return -1;
    }

    // From the friends tab, a click on its "新的朋友" card.
    NewFriendsPage *openNewFriends(FriendsTab *friends)
    {
        const QRect rect = friends->list()->visualRect(friends->model()->index(newFriendsCard(friends)));
        QTest::mouseClick(friends->list()->viewport(), Qt::LeftButton, {}, rect.center());
        if (!reached([&] { return qobject_cast<NewFriendsPage *>(router()->currentPage()) != nullptr; }))
            return nullptr;
        return qobject_cast<NewFriendsPage *>(router()->currentPage());
    }

    // The row of the tab's list whose counterpart is that user; -1 while there is none.
    [[nodiscard]] static int rowWith(NewFriendsPage *page, int tab, qint64 counterpart)
    {
        NuvoPagedListBase *list = page->list(tab);
        if (!list || !list->listView()->model())
            return -1;
        QAbstractItemModel *model = list->listView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto *request = PagedListModel::itemOf<FriendRequestSummary>(model->index(row, 0));
            if (request && NewFriendsViewModel::counterpartId(*request, tab == 1) == counterpart)
                return row;
        }
        return -1;
    }

    [[nodiscard]] static QString statusWith(NewFriendsPage *page, int tab, qint64 counterpart)
    {
        const int row = rowWith(page, tab, counterpart);
        if (row < 0)
            return {};
        const QModelIndex index = page->list(tab)->listView()->model()->index(row, 0);
        return PagedListModel::itemOf<FriendRequestSummary>(index)->status;
    }

    // The tab is selected and its page has slid all the way in.
    [[nodiscard]] static bool settledOn(NewFriendsPage *page, int tab)
    {
        const std::optional<qreal> position = page->tabs()->controller()->page();
        return page->viewModel()->state().tab == tab && position && *position == qreal(tab);
    }

    // A click on the action of the row with that counterpart, where the delegate draws it.
    static void clickAction(NewFriendsPage *page, int tab, qint64 counterpart, bool secondary = false)
    {
        NuvoListView *view = page->list(tab)->listView();
        const QRect row = view->visualRect(view->model()->index(rowWith(page, tab, counterpart), 0));
        const QRect button
            = secondary ? FriendRequestDelegate::secondaryButton(row) : FriendRequestDelegate::primaryButton(row);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button.center());
    }
};

TEST_F(FriendListsPlatformJourneyTest, NewFriendsAcceptsRejectsWithdrawsAndTheCardCountsANewRequest)
{
    signInAs(kFirstPhone);
    FriendsTab *friends = openFriendsTab();
    ASSERT_TRUE(friends);
    NewFriendsPage *page = openNewFriends(friends);
    ASSERT_TRUE(page);

    // What the world seeds: two waiting requests and one she turned down, newest first.
    ASSERT_TRUE(reached([&] {
        return statusWith(page, 0, kSusu) == QStringLiteral("pending") && statusWith(page, 0, kKiki) == QStringLiteral("pending")
            && statusWith(page, 0, 10005) == QStringLiteral("rejected");
    }));
    EXPECT_LT(rowWith(page, 0, kSusu), rowWith(page, 0, kKiki));
    screenshot(QStringLiteral("friend-requests-incoming"));

    clickAction(page, 0, kSusu);
    ASSERT_TRUE(reached([&] { return statusWith(page, 0, kSusu) == QStringLiteral("accepted"); }));
    clickAction(page, 0, kKiki, true);
    ASSERT_TRUE(reached([&] { return statusWith(page, 0, kKiki) == QStringLiteral("rejected"); }));

    // The sent tab: her request to 插画师墨白, withdrawn.
    QTest::mouseClick(page->tabs()->tabBar()->strip()->tab(1), Qt::LeftButton);
    ASSERT_TRUE(reached([&] { return settledOn(page, NewFriendsViewModel::kOutgoingTab); }));
    ASSERT_TRUE(reached([&] { return statusWith(page, 1, kMobai) == QStringLiteral("pending"); }));
    clickAction(page, 1, kMobai);
    ASSERT_TRUE(reached([&] { return statusWith(page, 1, kMobai) == QStringLiteral("canceled"); }));
    screenshot(QStringLiteral("friend-requests-outgoing"));

    // The platform agrees: 旅行者苏苏 is a friend now, and nothing is left waiting on either side.
    const QString token = signedInToken(kFirstPhone);
    const Json incoming = platformRequest(
        "GET", QStringLiteral("/api/v1/friend_requests?direction=incoming&limit=50"), nullptr, token);
    EXPECT_EQ(JsonRead::lenientInt(JsonRead::lenientObject(incoming, "data"), "pending_count"), 0) << incoming.dump();

    // 老周聊技术 asks from a client of his own; a refresh of the received tab lists him and the card counts him.
    const Json asked = platformRequest("POST", QStringLiteral("/api/v1/friend_requests"),
        Json { { "user_id", kXiaoyu }, { "request_message", "技术交流，加个好友" } }, signedInToken(kLaozhouPhone));
    ASSERT_EQ(JsonRead::lenientInt(asked, "code"), 0) << asked.dump();
    QTest::mouseClick(page->tabs()->tabBar()->strip()->tab(0), Qt::LeftButton);
    ASSERT_TRUE(reached([&] { return settledOn(page, NewFriendsViewModel::kIncomingTab); }));
    click(shownButtonNamed(page, QStringLiteral("new_friends_refresh")));
    ASSERT_TRUE(reached([&] { return statusWith(page, 0, kLaozhou) == QStringLiteral("pending"); }));
    router()->pop();
    ASSERT_TRUE(reached([&] {
        const int card = newFriendsCard(friends);
        return card >= 0 && friends->model()->rowAt(card).count == 1;
    }));
    screenshot(QStringLiteral("friends-tab-badge"));
}

TEST_F(FriendListsPlatformJourneyTest, TheContactFriendsPageOfThisBuildShowsOnlyItsNotice)
{
    signInAs(kFirstPhone);
    auto *page = new ContactFriendsPage(router()->pageNavigation());
    page->resize(window->size());
    page->show();
    ASSERT_TRUE(reached([&] { return page->isVisible(); }));
    EXPECT_EQ(page->notice()->text(), ContactFriendsPage::kUnsupportedText);
    screenshot(QStringLiteral("contact-friends"), { .widget = page });
    delete page;
}

} // namespace
} // namespace e2e
