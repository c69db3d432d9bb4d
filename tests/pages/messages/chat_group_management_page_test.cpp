/*
 * Shows a group's management page to its owner, ticks one member with a real mouse click and
 * follows the tick from the painted row through the view model to the remove button. The service's
 * answers come from the shared group screen fixture.
 */
#include "pages/messages/chat_group_management_page.h"

#include "components/common/nuvo_list_view.h"
#include "routes/app_router.h"
#include "components/messages/managed_group_member_delegate.h"
#include "viewmodels/messages/chat_group_management_view_model.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

#include <QPushButton>
#include <QTest>

namespace {

using namespace groupscreens;

TEST(ChatGroupManagementPageTest, TappingAPaintedRowTicksItsMemberAndTheRowShowsIt)
{
    ChatGroupScreenFixture f;
    const Json members = Json::array({ memberRow(42, "陈一舟", "owner"), memberRow(10, "阿青", "admin"),
        memberRow(11, "小满"), memberRow(12, "老周") });
    f.serveDetail(7, [] { return groupDetail(7, "owner", "active", 6); });
    // The handler picks the rows of the requested role from one array, so the admin and the plain
    // members can arrive in separate answers.
    f.serveMembers(7, [&members](const RecordedRequest &request) {
        return cursorPage(ChatGroupScreenFixture::rowsOfRole(members, request), LastPage::NoCursor);
    });
    auto screen = std::make_unique<ChatGroupManagementPage>(
        new ChatGroupManagementViewModel(f.container, 7, f.screenClock), nullptr);
    screen->resize(420, 720);
    screen->show();
    // rowOf() is negative for a member without a row.
    testsupport::runUntil([&screen] { return screen->memberRows() && screen->rowOf(12) >= 0; });
    testsupport::runUntilIdle();
    // The owner may remove the admin and the members, never herself.
    EXPECT_LT(screen->rowOf(42), 0);
    NuvoListView *rows = screen->memberRows();
    EXPECT_EQ(rows->model()->index(screen->rowOf(10), 0).data(ManagedGroupMemberDelegate::SubtitleRole).toString(),
        QStringLiteral("群管理员"));
    EXPECT_EQ(rows->model()->index(screen->rowOf(11), 0).data(ChatGroupManagementPage::kKeyRole).toString(),
        QStringLiteral("group_management_member_11"));

    // Rows are painted and have no widget to click, so the click goes to the viewport, in whose
    // coordinates visualRect() answers.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
        rows->visualRect(rows->model()->index(screen->rowOf(11), 0)).center());
    // The list is fetched again on each poll, since ticking may rebuild it.
    testsupport::runUntil([&screen] {
        NuvoListView *shown = screen->memberRows();
        return shown && screen->rowOf(11) >= 0
            && shown->model()->index(screen->rowOf(11), 0).data(ManagedGroupMemberDelegate::CheckedRole).toBool();
    });
    EXPECT_TRUE(screen->viewModel()->state().isSelected(11));
    EXPECT_FALSE(screen->viewModel()->state().isSelected(12));
    auto *submit = screen->findChild<QPushButton *>(QStringLiteral("group_management_remove"));
    ASSERT_TRUE(submit);
    // The number in the label is the count of ticked members, here just 11.
    EXPECT_EQ(submit->text(), QStringLiteral("移出成员（1）"));
}

} // namespace
