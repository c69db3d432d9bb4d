// The creator workspace's settings in the real app against the local platform: a creator opens the creator
// settings from the mine tab's creator center, changes the direct-message policy and the auto-reply, goes on to
// the managers, invites a friend found through the sheet and removes a manager; a manager sees the creator
// managed under "社区管理".
#include "e2e/platform/mine_journey.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/mine/creator_manager_delegate.h"
#include "pages/mine/creator_managers_page.h"
#include "pages/mine/creator_settings_page.h"
#include "pages/mine/creator_settings_sheets.h"
#include "pages/mine/manager_invite_sheet.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "viewmodels/creator/creator_settings_page_view_model.h"
#include "viewmodels/mine/creator_managers_view_model.h"
#include "viewmodels/mine/manager_invite_view_model.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace e2e {
namespace {

using namespace std::chrono_literals;

const QString kCreatorPhone = QStringLiteral("13800000004"); // 山野阿青: a pending invitation and 旅行者苏苏 as manager
const QString kManagerPhone = QStringLiteral("13800000002"); // 陈一舟 manages 旅行者苏苏

// Two kinds of target need two ways of clicking. Real widgets are found by object name with
// shownNamed and clicked with tap, while the buttons in a managers list are painted by a delegate
// and have to be hit by position through tapButton. Results are read back from the view models'
// state.
class CreatorWorkspacePlatformJourneyTest : public MineJourneyTest {
protected:
    void SetUp() override
    {
        platform.setRequestLog(true);
        MineJourneyTest::SetUp();
    }

    // Takes plain widgets as well as buttons, by clicking the centre of their rect. On null the
    // assertion fails the test but returns from this helper only, so the caller's next line still
    // runs.
    static void tap(QWidget *widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }

    // Several widgets in the window may carry the same object name, so hidden ones are passed over
    // and the first visible one wins. Null means nothing is shown yet, which lets callers poll it
    // inside waitFor.
    [[nodiscard]] QWidget *shownNamed(const QString &name) const
    {
        for (QWidget *widget : window->findChildren<QWidget *>(name)) {
            if (widget->isVisible())
                return widget;
        }
        return nullptr;
    }

    // The painted rows of a managers list, and a tap on one row's button as the user makes it.
    static QList<CreatorManagerRow> rowsOf(NuvoPagedListBase *list)
    {
        QList<CreatorManagerRow> rows;
        // Each item is dereferenced unchecked, so the list must hold nothing but CreatorManagerRow
        // values.
        for (const PagedItem &item : list->store().items())
            rows.append(*pagedValue<CreatorManagerRow>(item.value));
        return rows;
    }

    // Clicks the first row that both satisfies `which` and offers `action`; a matching row without
    // that button lets the search go on. True says only that the click was sent, so callers still
    // wait for its effect.
    static bool tapButton(NuvoPagedListBase *list, const std::function<bool(const CreatorManagerRow &)> &which,
        CreatorManagerAction action)
    {
        NuvoListView *view = list->listView();
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            const CreatorManagerRow *shown = PagedListModel::itemOf<CreatorManagerRow>(index);
            if (!shown || !which(*shown))
                continue;
            // Scrolling comes before visualRect, because that rect is in viewport coordinates and
            // a row out of view would put the click outside the viewport.
            view->scrollTo(index);
            for (const auto &[offered, rect] : CreatorManagerDelegate::buttons(*shown, view->visualRect(index))) {
                if (offered == action) {
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                    return true;
                }
            }
        }
        return false;
    }

    // Gives the ids in the order the state holds them. An empty list means either that the owned
    // managers are not loaded or that there are none.
    static QList<qint64> ownedManagers(const CreatorManagersPage *page)
    {
        QList<qint64> ids;
        if (const auto &owned = page->viewModel()->state().owned) {
            for (const CreatorManagerDelegation &delegation : owned->items)
                ids.append(delegation.managerUserId);
        }
        return ids;
    }

    void confirmDialog()
    {
        waitFor([&] { return shownButtonNamed(window.get(), QStringLiteral("mine-confirm-dialog-confirm")) != nullptr; });
        click(shownButtonNamed(window.get(), QStringLiteral("mine-confirm-dialog-confirm")));
    }
};

TEST_F(CreatorWorkspacePlatformJourneyTest, ACreatorChangesSettingsInvitesAFriendAndRemovesAManager)
{
    start();
    signInToHome(kCreatorPhone, kSamplePassword);
    openMineTab();
    tapUntil(QStringLiteral("mine-creator-center-creator-settings"), [&] { return currentPage<CreatorSettingsPage>() != nullptr; });
    CreatorSettingsPage *settings = currentPage<CreatorSettingsPage>();
    // Both halves are needed: the next check dereferences the loaded settings, and the tap after
    // it needs the row on screen.
    waitFor([&] { return settings->viewModel()->state().settings.hasValue() && shownNamed(QStringLiteral("creator-setting-dm")); });
    // Starting from "following" makes the later wait for "closed" proof of a real change.
    EXPECT_EQ(settings->viewModel()->state().settings.maybeValue()->directMessagePolicy, QStringLiteral("following"));
    screenshot(QStringLiteral("creator-settings"));

    // The direct-message policy through its choice sheet.
    tap(shownNamed(QStringLiteral("creator-setting-dm")));
    waitFor([&] { return shownNamed(QStringLiteral("creator-dm-closed")) != nullptr; });
    screenshot(QStringLiteral("creator-settings-dm-sheet"));
    tap(shownNamed(QStringLiteral("creator-dm-closed")));
    click(shownButtonNamed(window.get(), QStringLiteral("creator-settings-sheet-confirm")));
    waitFor([&] { return settings->viewModel()->state().settings.maybeValue()->directMessagePolicy == QStringLiteral("closed"); });

    // The auto-reply: on with an empty text is refused in the sheet, then saved with a text.
    waitFor([&] { return shownNamed(QStringLiteral("creator-setting-auto-reply")) != nullptr; });
    tap(shownNamed(QStringLiteral("creator-setting-auto-reply")));
    CreatorAutoReplySheet *reply = nullptr;
    // The assignment inside the condition keeps the sheet that ended the wait for the steps below.
    waitFor([&] { return (reply = shown<CreatorAutoReplySheet>(window.get())) != nullptr; });
    reply->field()->setPlainText(QString());
    click(reply->confirmButton());
    // Read straight after the click with no wait, so the refusal has to be there once the click
    // returns. The sheet stays open, and the same pointer is used for the second attempt.
    EXPECT_EQ(reply->message(), QStringLiteral("请输入自动回复内容"));
    const QString text = QStringLiteral("你好，日出拍摄中，晚些回复你。");
    reply->field()->setPlainText(text);
    screenshot(QStringLiteral("creator-settings-auto-reply-sheet"));
    click(reply->confirmButton());
    waitFor([&] { return settings->viewModel()->state().settings.maybeValue()->autoReplyContent == text; });

    // On to the managers: 林小雨 is invited, 旅行者苏苏 manages.
    waitFor([&] { return shownNamed(QStringLiteral("creator-setting-admins")) != nullptr; });
    auto *managers = tapUntilPage<CreatorManagersPage>(QStringLiteral("creator-setting-admins"));
    // The two ids are 10001 and 10006. The state and the list's store are checked separately
    // because tapButton walks the list's rows, not the state.
    waitFor([&] { return ownedManagers(managers).size() == 2 && managers->list()->store().count() > 0; });
    screenshot(QStringLiteral("creator-managers"));

    ASSERT_TRUE(tapButton(managers->list(), [](const CreatorManagerRow &row) { return row.invite; }, CreatorManagerAction::Invite));
    ManagerInviteSheet *sheet = nullptr;
    waitFor([&] { return (sheet = shown<ManagerInviteSheet>(window.get())) != nullptr; });
    QTest::keyClicks(sheet->field(), QStringLiteral("manman"));
    // Waiting for the search to end as well keeps the tap from landing on a candidate while
    // results are still coming in.
    waitFor([&] { return shownNamed(QStringLiteral("manager-invite-candidate-10003")) != nullptr && !sheet->viewModel()->state().searching; });
    screenshot(QStringLiteral("manager-invite-sheet"));
    tap(shownNamed(QStringLiteral("manager-invite-candidate-10003")));
    confirmDialog();
    waitFor([&] { return ownedManagers(managers).contains(10003); });
    // The new id can be listed while the invitation is still in progress, so the removal starts
    // only once the page is idle.
    waitFor([&] { return !managers->viewModel()->state().busy; });

    ASSERT_TRUE(tapButton(managers->list(),
        [](const CreatorManagerRow &row) { return row.owned && row.delegation.managerUserId == 10006; },
        CreatorManagerAction::Remove));
    confirmDialog();
    waitFor([&] { return !ownedManagers(managers).contains(10006) && !managers->viewModel()->state().busy; });
    // From {10001, 10006}, inviting adds 10003 and removing drops 10006. The comparison also fixes
    // the order.
    EXPECT_EQ(ownedManagers(managers), (QList<qint64> { 10001, 10003 }));
    screenshot(QStringLiteral("creator-managers-after"));
}

TEST_F(CreatorWorkspacePlatformJourneyTest, AManagerSeesTheCreatorItManagesUnderCommunityManagement)
{
    start();
    signInToHome(kManagerPhone, kSamplePassword);
    openMineTab();
    auto *page = tapUntilPage<CreatorManagersPage>(QStringLiteral("mine-community-management-entry"));
    EXPECT_EQ(router()->currentLocation(), QStringLiteral("/mine/community-management"));
    // The list may not exist yet when the page opens, hence the null check before its store is
    // read.
    waitFor([&] { return page->list(0) && page->list(0)->store().count() > 0; });
    QList<qint64> managed;
    for (const CreatorManagerRow &row : rowsOf(page->list(0))) {
        // Only tiles stand for a managed creator here; rows of another kind are left out of the
        // ids.
        if (row.kind == CreatorManagerRow::Kind::Tile)
            managed.append(row.delegation.creatorId);
    }
    // Exact equality also fails on a duplicate or an additional creator.
    EXPECT_EQ(managed, QList<qint64> { 10006 });
    screenshot(QStringLiteral("community-management"));
}

} // namespace
} // namespace e2e
