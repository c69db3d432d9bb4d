// Text from the server or another user that holds markup, in the real app against the local platform: the sample
// world's 阿木 and 小北 carry tags in their names, bios, tags, community, notification, group, notice and messages,
// and every screen that draws them shows the markup as the characters it is, never rendered (a 58 px span, a
// picture read from a local file).
#include "e2e/platform/chat_platform_journey.h"

#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_page_controller.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_secondary_tab_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/community/community_summary_card.h"
#include "components/mine/paged_collection_view.h"
#include "constants/routes/app_routes.h"
#include "pages/community/community_detail_page.h"
#include "pages/discover/discover_page.h"
#include "pages/discover/discover_tab_body.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/chat_group_detail_page.h"
#include "pages/messages/friends_tab.h"
#include "pages/messages/friends_tab_model.h"
#include "pages/messages/groups_page.h"
#include "pages/messages/message_tab_bar.h"
#include "pages/search/search_results_page.h"
#include "pages/search/search_results_tab.h"
#include "stores/paging/paged_collection.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/search/search_results_tab_view_model.h"
#include "pages/user/public_user_profile_page.h"
#include "viewmodels/user/public_user_profile_view_model.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QTextDocument>

namespace e2e {
namespace {

const QString kAmuPhone = QStringLiteral("13800000201");
const QString kXiaobeiPhone = QStringLiteral("13800000202");
constexpr qint64 kXiaobeiId = 9202;
constexpr qint64 kMarkupCommunityId = 200;
constexpr qint64 kMarkupGroupId = 300;
const QString kMarkupGroupKey = QStringLiteral("group:@TGS#300");
const QString kXiaobeiKey = QStringLiteral("c2c:u9202");

// The texts of the sample world that hold markup, as the server hands them out.
const QString kAmuName = QStringLiteral("<b>粗体</b>阿木");
const QString kAmuBio = QStringLiteral("<span style=\"font-size:58px\">大字</span>简介");
const QString kXiaobeiName = QStringLiteral("<i>斜体</i>小北");
const QString kXiaobeiBio = QStringLiteral("<img src=\"/etc/hostname\">看图");
const QString kXiaobeiTag = QStringLiteral("<b>标签</b>");
const QString kMarkupCommunityName = QStringLiteral("<i>斜体</i>社区");
const QString kMarkupCommunityDescription = QStringLiteral("<img src=\"/etc/hostname\">描述<span style=\"font-size:58px\">大字</span>");
const QString kMarkupNotificationTitle = QStringLiteral("<span style=\"font-size:58px\">大字</span>通知");
const QString kMarkupNotificationSummary = QStringLiteral("<b>粗体</b>摘要<img src=\"/etc/hostname\">");
const QString kMarkupGroupName = QStringLiteral("<b>标记</b>群");
const QString kMarkupGroupNotice = QStringLiteral("<span style=\"font-size:58px\">大字</span>公告");
const QString kMarkupGroupIntroduction = QStringLiteral("<img src=\"/etc/hostname\">群介绍");
const QString kMarkupGroupMessages[] = { QStringLiteral("<b>粗体</b>消息"), QStringLiteral("<img src=\"/etc/hostname\">图片消息") };
const QString kMarkupPrivateMessage = QStringLiteral("<span style=\"font-size:58px\">大字</span>私聊");

const QList<QString> kMarkupTexts { kAmuName, kAmuBio, kXiaobeiName, kXiaobeiBio, kXiaobeiTag, kMarkupCommunityName,
    kMarkupCommunityDescription, kMarkupNotificationTitle, kMarkupNotificationSummary, kMarkupGroupName, kMarkupGroupNotice, kMarkupGroupIntroduction,
    kMarkupGroupMessages[0], kMarkupGroupMessages[1], kMarkupPrivateMessage };

// What Qt draws of a text shown as rich text.
QString markupRenderedForm(const QString &html)
{
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText();
}

// What a label draws of its text: rich text when set to it, or when left to guess and the text looks like markup.
QString markupDrawnText(const QLabel *label)
{
    const Qt::TextFormat format = label->textFormat();
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return rich ? markupRenderedForm(label->text()) : label->text();
}

// What a tooltip shows: Qt renders it as rich text when it looks like markup.
QString markupDrawnToolTip(const QString &tip)
{
    return Qt::mightBeRichText(tip) ? markupRenderedForm(tip) : tip;
}

class MarkupTextPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Every shown label and tooltip of the app (pages, sheets, dialogs): none draws a text of the world in its
    // rendered form, and the texts named show literally in one of them. A label that elides shows the whole text
    // as its full text.
    void expectShownLiterally(const QString &screen, const QList<QString> &expected)
    {
        SCOPED_TRACE(screen.toStdString());
        testsupport::runUntilSettled(5s);
        QStringList drawn;
        // A label that wraps by itself breaks its text into lines: the lines are read joined.
        const auto add = [&drawn](QString text) { drawn << text.remove(QLatin1Char('\n')); };
        for (QWidget *widget : QApplication::allWidgets()) {
            if (!widget->isVisible())
                continue;
            if (!widget->toolTip().isEmpty())
                add(markupDrawnToolTip(widget->toolTip()));
            if (auto *label = qobject_cast<QLabel *>(widget)) {
                add(markupDrawnText(label));
                if (auto *elided = qobject_cast<NuvoElidedLabel *>(label); elided && label->textFormat() == Qt::PlainText)
                    add(elided->fullText());
            }
        }
        for (const QString &text : kMarkupTexts) {
            const QString rendered = markupRenderedForm(text);
            for (const QString &shown : drawn) {
                EXPECT_FALSE(shown.contains(rendered) && !shown.contains(text))
                    << "drawn as markup: " << shown.toStdString() << " (from " << text.toStdString() << ")";
            }
        }
        for (const QString &text : expected) {
            EXPECT_TRUE(std::any_of(drawn.cbegin(), drawn.cend(), [&](const QString &shown) { return shown.contains(text); }))
                << "not shown literally: " << text.toStdString();
        }
    }

    // The page of the path pushed on the router, once it is shown and `loaded` holds.
    template<typename W> W *pushAndWait(const QString &path, const std::function<bool(W *)> &loaded)
    {
        (void)router()->push(path);
        W *page = nullptr;
        EXPECT_TRUE(reached([&] {
            page = qobject_cast<W *>(router()->currentPage());
            return page && page->isVisible() && loaded(page);
        })) << path.toStdString();
        return page;
    }

    // Whether the widget has come to rest at the window's left edge: the primary tab or inner tab that slides in
    // has ended its animation, and the page spans the window at the size it was given.
    [[nodiscard]] bool restsInWindow(QWidget *widget) const
    {
        QWidget *page = router()->currentPage();
        return widget->isVisible() && widget->mapTo(window.get(), QPoint()).x() == 0 && page
            && page->mapTo(window.get(), QPoint()).x() == 0 && page->width() == window->width();
    }

    // A screenshot taken at each size once the widget rests in the window.
    [[nodiscard]] JourneyShot restingShot(QWidget *widget) const
    {
        JourneyShot shot;
        shot.arrange = [this, widget] { EXPECT_TRUE(reached([&] { return restsInWindow(widget); })); };
        return shot;
    }

    // The shown community cards below root that draw that community.
    [[nodiscard]] static QList<CommunitySummaryCard *> cardsOf(QWidget *root, qint64 communityId)
    {
        QList<CommunitySummaryCard *> cards;
        for (CommunitySummaryCard *card : root->findChildren<CommunitySummaryCard *>())
            if (card->isVisible() && card->community().id == communityId)
                cards << card;
        return cards;
    }

    // The card shows the community's name and description as the characters they are.
    static void expectCardLiterally(const QList<CommunitySummaryCard *> &cards)
    {
        ASSERT_FALSE(cards.isEmpty());
        EXPECT_EQ(cards.first()->community().name, kMarkupCommunityName);
        EXPECT_TRUE(cards.first()->descriptionText().contains(kMarkupCommunityDescription))
            << cards.first()->descriptionText().toStdString();
    }

    // A click on the notification center's first row; the close button of the details dialog it opens.
    QAbstractButton *openNotificationDetails(NotificationCenterPage *center)
    {
        QAbstractItemView *list = center->listView();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        QAbstractButton *understood = nullptr;
        EXPECT_TRUE(reached([&] {
            understood = shownAnywhere<QAbstractButton>(QStringLiteral("notification-details-close"));
            return understood != nullptr;
        }));
        return understood;
    }
};

// 阿木 signs in: his own name and bio on the mine tab, 小北's profile with her name, bio (also its tooltip) and tag,
// and his community with its name and description all show their markup as text.
TEST_F(MarkupTextPlatformJourneyTest, NamesBiosTagsAndCommunitiesShowTheirMarkupAsText)
{
    signInAs(kAmuPhone);
    openPrimaryTab(QStringLiteral("我的"));
    testsupport::runUntilSettled(10s);
    expectShownLiterally(QStringLiteral("mine"), { kAmuName, kAmuBio });
    screenshot(QStringLiteral("markup-mine"));

    auto *profile = pushAndWait<PublicUserProfilePage>(AppRoutes::publicUserProfilePath(kXiaobeiId),
        [](PublicUserProfilePage *page) { return page->model()->state().profile.has_value(); });
    ASSERT_TRUE(profile);
    expectShownLiterally(QStringLiteral("profile"), { kXiaobeiName, kXiaobeiBio, kXiaobeiTag });
    screenshot(QStringLiteral("markup-profile"));

    auto *community = pushAndWait<CommunityDetailPage>(AppRoutes::communityDetailPath(kMarkupCommunityId),
        [](CommunityDetailPage *page) {
            auto *title = page->findChild<QLabel *>(QStringLiteral("community-detail-title"));
            return title && !title->text().isEmpty();
        });
    ASSERT_TRUE(community);
    expectShownLiterally(QStringLiteral("community"), { kMarkupCommunityName, kMarkupCommunityDescription });
    screenshot(QStringLiteral("markup-community"));
}

// The chats list draws the group's name, 小北's name and their last messages as text; the notification's title and
// summary, the group conversation's title, notice and messages, the group's detail page and the private chat too.
TEST_F(MarkupTextPlatformJourneyTest, NotificationsGroupsAndMessagesShowTheirMarkupAsText)
{
    signInAs(kAmuPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(chats);
    ASSERT_TRUE(reached([&] { return rowOf(chats, kMarkupGroupKey) >= 0 && rowOf(chats, kXiaobeiKey) >= 0; }));
    const auto rowText = [&](const QString &key, int role) { return chats->model().index(rowOf(chats, key)).data(role).toString(); };
    EXPECT_EQ(rowText(kMarkupGroupKey, ChatsListModel::TitleRole), kMarkupGroupName);
    EXPECT_TRUE(rowText(kMarkupGroupKey, ChatsListModel::SecondLineRole).contains(kMarkupGroupMessages[1]));
    EXPECT_EQ(rowText(kXiaobeiKey, ChatsListModel::TitleRole), kXiaobeiName);
    EXPECT_TRUE(rowText(kXiaobeiKey, ChatsListModel::SecondLineRole).contains(kMarkupPrivateMessage));
    expectShownLiterally(QStringLiteral("chats"), {});
    screenshot(QStringLiteral("markup-chats"));

    NotificationCenterPage *center = openNotificationCenter(chats);
    ASSERT_TRUE(center);
    screenshot(QStringLiteral("markup-notification-center"));
    QAbstractButton *understood = openNotificationDetails(center);
    ASSERT_TRUE(understood);
    expectShownLiterally(QStringLiteral("notification details"), { kMarkupNotificationTitle, kMarkupNotificationSummary });
    screenshot(QStringLiteral("markup-notification-details"));
    click(understood);
    ASSERT_TRUE(reached([&] { return shownAnywhere<QAbstractButton>(QStringLiteral("notification-details-close")) == nullptr; }));
    (void)router()->pop();

    ConversationPage *group = openConversation(kMarkupGroupKey);
    ASSERT_TRUE(group);
    ASSERT_TRUE(reached([&] {
        auto *notice = shownAnywhere(QStringLiteral("im_group_notice"));
        return notice != nullptr;
    }));
    expectShownLiterally(QStringLiteral("group conversation"), { kMarkupGroupName, kMarkupGroupNotice });
    screenshot(QStringLiteral("markup-group-conversation"));

    auto *detail = pushAndWait<ChatGroupDetailPage>(AppRoutes::chatGroupDetailPath(kMarkupGroupId),
        [](ChatGroupDetailPage *page) { return page->findChild<QLabel *>(QStringLiteral("chat_group_detail_name")) != nullptr; });
    ASSERT_TRUE(detail);
    expectShownLiterally(QStringLiteral("group detail"), { kMarkupGroupName });
    screenshot(QStringLiteral("markup-group-detail"));
    (void)router()->pop();
    (void)router()->pop();

    ConversationPage *c2c = openConversation(kXiaobeiKey);
    ASSERT_TRUE(c2c);
    expectShownLiterally(QStringLiteral("private conversation"), { kXiaobeiName });
    screenshot(QStringLiteral("markup-private-conversation"));
}

// 小北 signs in: 阿木 in her friends list, the markup community on the "社区" tab's "我的社区" and among the search
// results for its name, and the markup group on the "社群" tab, each with the markup as text, once the pages that
// slide in have come to rest.
TEST_F(MarkupTextPlatformJourneyTest, FriendsCommunityListsGroupsAndSearchResultsShowTheirMarkupAsText)
{
    signInAs(kXiaobeiPhone);

    openPrimaryTab(QStringLiteral("消息"));
    MessagesPage *messages = nullptr;
    ASSERT_TRUE(reached([&] {
        messages = shown<MessagesPage>(window.get());
        return messages && messages->tabBar();
    }));
    QTest::mouseClick(messages->tabBar(), Qt::LeftButton, {}, messages->tabBar()->tabRect(1).center());
    FriendsTab *friends = nullptr;
    const auto amuRow = [&] {
        for (int row = 0; friends && row < friends->model()->rowCount(); ++row)
            if (friends->model()->rowAt(row).kind == FriendsTabRow::Kind::friendRow
                && friends->model()->rowAt(row).entry.friendSummary.userId == 9201)
                return row;
        return -1;
    };
    ASSERT_TRUE(reached([&] {
        friends = qobject_cast<FriendsTab *>(messages->friendsTab());
        return friends && amuRow() >= 0 && restsInWindow(friends);
    }));
    EXPECT_EQ(friends->model()->index(amuRow()).data(Qt::DisplayRole).toString(), kAmuName);
    expectShownLiterally(QStringLiteral("friends"), {});
    screenshot(QStringLiteral("markup-friends"), restingShot(friends));

    // "社区", "我的社区": the tab slides in over the others; the shot waits until it rests.
    openPrimaryTab(QStringLiteral("社区"));
    DiscoverPage *discover = nullptr;
    ASSERT_TRUE(reached([&] { return (discover = shown<DiscoverPage>(window.get())) != nullptr; }));
    DiscoverTabBody *mine = discover->body(2);
    ASSERT_TRUE(reached([&] {
        if (discover->pageView()->currentPage() != 2) {
            click(discover->tabStrip()->tab(2));
            return false;
        }
        return discover->pageController()->page() == 2.0 && restsInWindow(mine) && !cardsOf(mine, kMarkupCommunityId).isEmpty();
    }));
    expectCardLiterally(cardsOf(mine, kMarkupCommunityId));
    expectShownLiterally(QStringLiteral("my communities"), {});
    screenshot(QStringLiteral("markup-my-communities"), restingShot(mine));

    // "社群": the group she joined.
    openPrimaryTab(QStringLiteral("社群"));
    GroupsPage *groups = nullptr;
    ASSERT_TRUE(reached([&] { return (groups = qobject_cast<GroupsPage *>(router()->currentPage())) && groups->isVisible(); }));
    ChatGroupCollectionBody *joined = groups->body(GroupsTabKind::joined);
    const auto markupGroup = [&]() -> std::optional<ChatGroupSummary> {
        PagedCollectionModel *model = joined->collectionView()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const auto group = model->itemAt(row)->value.value<ChatGroupSummary>();
            if (group.id == kMarkupGroupId)
                return group;
        }
        return std::nullopt;
    };
    ASSERT_TRUE(reached([&] {
        return markupGroup().has_value() && restsInWindow(joined);
    }));
    EXPECT_EQ(joined->viewModel()->shown(*markupGroup()).name, kMarkupGroupName);
    expectShownLiterally(QStringLiteral("groups"), {});
    screenshot(QStringLiteral("markup-groups"), restingShot(joined));

    // The search for the community's name: the combined tab, then "社区" once its pages have come to rest.
    (void)router()->push(AppRoutes::searchResultsPath(QStringLiteral("斜体")));
    SearchResultsPage *results = nullptr;
    const auto loadedTab = [&](SearchScope scope) -> SearchResultsTab * {
        SearchResultsTab *tab = results ? results->tab(scope) : nullptr;
        return tab && tab->viewModel()->store()->firstPageLoaded() && !tab->viewModel()->store()->firstPageLoading()
            ? tab
            : nullptr;
    };
    ASSERT_TRUE(reached([&] {
        results = qobject_cast<SearchResultsPage *>(router()->currentPage());
        return results && loadedTab(SearchScope::All) && restsInWindow(loadedTab(SearchScope::All));
    }));
    expectShownLiterally(QStringLiteral("search results"), {});
    screenshot(QStringLiteral("markup-search-all"), restingShot(results->tab(SearchScope::All)));
    const int communities = searchScope::indexOf(SearchScope::Communities);
    click(results->tabs()->findChild<NuvoSlidingTabStrip *>()->tab(communities));
    ASSERT_TRUE(reached([&] {
        SearchResultsTab *tab = loadedTab(SearchScope::Communities);
        return tab && results->tabs()->controller()->page() == qreal(communities) && restsInWindow(tab)
            && !cardsOf(tab, kMarkupCommunityId).isEmpty();
    }));
    expectCardLiterally(cardsOf(results->tab(SearchScope::Communities), kMarkupCommunityId));
    expectShownLiterally(QStringLiteral("search communities"), {});
    screenshot(QStringLiteral("markup-search-communities"), restingShot(results->tab(SearchScope::Communities)));
}

} // namespace
} // namespace e2e
