// The groups tab in the real app against the local platform: 林小雨 opens "社群", finds her groups by a search
// text, joins a recommended open group, opens the action menu and finds a group by its code (typed in upper case
// with a blank after it), and opens "/messages/scan", which says that this device cannot scan.
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_page_view.h"
#include "components/common/nuvo_sliding_tab_strip.h"
#include "components/mine/mine_chat_group_tile.h"
#include "components/mine/paged_collection_view.h"
#include "pages/messages/chat_group_collection_body.h"
#include "pages/messages/group_qr_scan_page.h"
#include "pages/messages/groups_page.h"
#include "stores/paging/paged_collection.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr qint64 kOpenRecommendedGroup = 305; // 每日健身打卡, open to everybody
// The journey uses this number twice: padded to eight digits in the group code it types, and plain
// in the path it expects after clicking the result.
constexpr qint64 kApprovalGroup = 304; // 插画同好会, joined on approval

class GroupsTabPlatformJourneyTest : public MineJourneyTest {
protected:
    // Signs in from a fresh start and returns the page once it is visible. The page pointer is
    // tested before isVisible(), because another page can still be current while the tab opens.
    GroupsPage *openGroupsTab()
    {
        start();
        signInToHome(kFirstPhone, kSamplePassword);
        openPrimaryTab(QStringLiteral("社群"));
        waitFor([&] { return currentPage<GroupsPage>() && currentPage<GroupsPage>()->isVisible(); });
        return currentPage<GroupsPage>();
    }

    // Reads the ids from the model in row order, so an id's position in the list is also its row
    // number. clickJoin() relies on that.
    static QList<qint64> shownGroups(ChatGroupCollectionBody *body)
    {
        QList<qint64> ids;
        PagedCollectionModel *model = body->collectionView()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(model->itemAt(row)->value.value<ChatGroupSummary>().id);
        return ids;
    }

    // Both flags must be down, so a first load and a refresh are each waited out. This says
    // nothing about which rows arrived, so the waits below pair it with a check of the ids.
    static bool loaded(ChatGroupCollectionBody *body)
    {
        const PagedCollectionState &state = body->collectionView()->collection().state();
        return !state.loading && !state.refreshing;
    }

    // Clicks the join button painted in the row of that group.
    static void clickJoin(ChatGroupCollectionBody *body, qint64 groupId)
    {
        NuvoListView *list = body->collectionView()->list();
        // indexOf() gives -1 for a group that is not listed, which the next check stops before the
        // row is used. A failed ASSERT returns from this helper alone, so the test body would run
        // on to its next wait.
        const int row = int(shownGroups(body).indexOf(groupId));
        ASSERT_GE(row, 0);
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        // The button is painted and has no widget to look up. Its place is worked out from the
        // row's rectangle and the same kind of content a tile is drawn from.
        MineChatGroupTileContent content { body->viewModel()->shown(
            body->collectionView()->model()->itemAt(row)->value.value<ChatGroupSummary>()), std::nullopt, true };
        const QRect button = MineChatGroupTile::joinButtonRect(rect, content);
        ASSERT_FALSE(button.isEmpty());
        // visualRect() gives viewport coordinates, so the click goes to the viewport and not to
        // the list itself. Nothing here scrolls, so the row must already be in view.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, button.center());
    }

    // Several widgets may share a name, so hidden ones are passed over and the first visible one
    // is returned. Null means none is shown yet, which lets a wait poll this method.
    [[nodiscard]] QWidget *shownNamed(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }
};

TEST_F(GroupsTabPlatformJourneyTest, SearchJoinFindByCodeAndScan)
{
    GroupsPage *page = openGroupsTab();
    ChatGroupCollectionBody *joined = page->body(GroupsTabKind::joined);
    const auto sorted = [](QList<qint64> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    // The ids are compared sorted, so the test does not depend on the order of the rows. 305 must
    // be absent here, as it is joined further down.
    waitFor([&] { return loaded(joined) && sorted(shownGroups(joined)) == (QList<qint64> { 301, 302, 303 }); });
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索已加入的社群"));
    screenshot(QStringLiteral("groups-tab"));

    // The search text filters the loaded rows; the clear button takes it away.
    commitWithInputMethod(page->searchField(), QStringLiteral("摄影"));
    waitFor([&] { return shownGroups(joined) == (QList<qint64> { 301 }); });
    ASSERT_TRUE(page->clearButton()->isVisible());
    screenshot(QStringLiteral("groups-tab-search"));
    QTest::mouseClick(page->clearButton(), Qt::LeftButton);
    waitFor([&] { return shownGroups(joined).size() == 3 && page->searchField()->text().isEmpty(); });

    // "推荐": the groups she is not in, each with its join button.
    QTest::mouseClick(page->tabStrip()->tab(2), Qt::LeftButton);
    waitFor([&] { return page->viewModel().state().currentTab == GroupsTabKind::recommended; });
    ChatGroupCollectionBody *recommended = page->body(GroupsTabKind::recommended);
    // Other recommended groups may be listed as well, so this looks for the one id and not for an
    // exact list.
    waitFor([&] { return loaded(recommended) && shownGroups(recommended).contains(kOpenRecommendedGroup); });
    // The pages have come to rest on the tab.
    waitFor([&] { return recommended->mapTo(page->pageView(), QPoint()).x() == 0; });
    EXPECT_EQ(page->searchField()->placeholderText(), QStringLiteral("搜索推荐社群"));
    screenshot(QStringLiteral("groups-tab-recommended"));
    clickJoin(recommended, kOpenRecommendedGroup);
    waitForToast(QStringLiteral("已加入群聊"));
    waitFor([&] { return !shownGroups(recommended).contains(kOpenRecommendedGroup); });
    // The tab's refresh brings the new group into "已加入".
    waitFor([&] { return loaded(joined) && shownGroups(joined).contains(kOpenRecommendedGroup); });

    // The action menu, then "按群号查找".
    QTest::mouseClick(page->actionButton(), Qt::LeftButton);
    waitFor([&] { return shownNamed(QStringLiteral("groups_action_find")) != nullptr; });
    EXPECT_TRUE(shownNamed(QStringLiteral("groups_action_create")));
    EXPECT_TRUE(shownNamed(QStringLiteral("groups_action_invitations")));
    // This absence means something only because the wait above has already seen the menu open.
    EXPECT_FALSE(shownNamed(QStringLiteral("groups_action_scan")));
    screenshot(QStringLiteral("groups-tab-actions"));
    QTest::mouseClick(shownNamed(QStringLiteral("groups_action_find")), Qt::LeftButton);
    waitFor([&] { return shownNamed(QStringLiteral("group-code-search-input")) != nullptr; });
    auto *field = qobject_cast<QLineEdit *>(shownNamed(QStringLiteral("group-code-search-input")));
    ASSERT_TRUE(field);
    // Seven digits follow the prefix, one short of the eight in the message's example, so the hint
    // about a complete code is expected.
    QTest::keyClicks(field, QStringLiteral("group_0000030"));
    QTest::mouseClick(shownNamed(QStringLiteral("group-code-search-button")), Qt::LeftButton);
    waitFor([&] {
        auto *message = qobject_cast<QLabel *>(shownNamed(QStringLiteral("group-code-search-message")));
        return message && message->text() == QStringLiteral("请输入完整群号，例如 group_a1b2c3d4");
    });
    // keyClicks() adds to what the field holds, so the short code has to go first.
    field->clear();
    // 304 padded to eight digits with zeros gives "GROUP_00000304 " with the blank at its end.
    // Return submits it this time, where the short code went in by the button.
    QTest::keyClicks(field, QStringLiteral("GROUP_%1 ").arg(kApprovalGroup, 8, 10, QLatin1Char('0')));
    QTest::keyClick(field, Qt::Key_Return);
    waitFor([&] { return shownNamed(QStringLiteral("group-code-search-result")) != nullptr; });
    auto *subtitle = qobject_cast<QLabel *>(shownNamed(QStringLiteral("group-code-search-result-subtitle")));
    ASSERT_TRUE(subtitle);
    EXPECT_TRUE(subtitle->text().contains(QStringLiteral("入群需审核"))) << subtitle->text().toStdString();
    screenshot(QStringLiteral("groups-code-search"));
    QWidget *result = shownNamed(QStringLiteral("group-code-search-result"));
    QTest::mouseClick(result, Qt::LeftButton, Qt::NoModifier, result->rect().center());
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/chat-groups/%1").arg(kApprovalGroup); });

    // The scan page is reached only by its path.
    (void)router()->push(QStringLiteral("/messages/scan"));
    waitFor([&] { return currentPage<GroupQrScanPage>() && currentPage<GroupQrScanPage>()->isVisible(); });
    auto *unsupported = currentPage<GroupQrScanPage>()->findChild<QLabel *>(QStringLiteral("group-qr-scan-unsupported"));
    ASSERT_TRUE(unsupported);
    EXPECT_EQ(unsupported->text(), QStringLiteral("当前设备不支持扫一扫"));
    EXPECT_FALSE(currentPage<GroupQrScanPage>()->cameraStarted());
    // Waits until no toast is left, so that none appears in the screenshot.
    waitFor([&] { return toastText().isEmpty(); });
    screenshot(QStringLiteral("groups-scan"));
}

} // namespace
} // namespace e2e
