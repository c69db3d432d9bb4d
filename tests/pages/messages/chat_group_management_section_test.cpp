/*
 * Runs the owner's section of a group, with its member list and join applications, in a window of
 * its own. SectionFixture serves both lists, wires the view model's hooks to recorders and returns
 * from its constructor once both lists have rows. The tests click at rectangles computed by the
 * row delegates, then look at the recorded pushes and decisions, the open menu or the list's
 * height.
 */
#include "pages/messages/chat_group_management_section.h"

#include "components/common/nuvo_list_view.h"
#include "routes/app_router.h"
#include "components/messages/chat_group_application_delegate.h"
#include "components/messages/chat_group_application_row_model.h"
#include "components/messages/chat_group_member_delegate.h"
#include "components/messages/chat_group_member_row_model.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"

#include "viewmodels/messages/chat_group_screen_fixture.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace groupscreens;

// The owner's section over the loopback group service, in a window of its own, with the pushes it asks for.
struct SectionFixture : ChatGroupScreenFixture {
    // An owner, a plain member and a row with user id 0 and no nickname, which has no profile to
    // open.
    Json members = Json::array({ memberRow(42, "陈一舟", "owner"), memberRow(11, "小满"), memberRow(0, "") });
    // 502 is the one the tests look at and decide: invited by a member, with a message of blanks
    // only. 501 stays behind after the decision.
    Json applications = Json::array({ Json { { "id", 501 }, { "user_id", 20 }, { "nickname", "新人" } },
        Json { { "id", 502 }, { "user_id", 21 }, { "nickname", "路人" }, { "request_source", "member_invite" },
            { "application_message", "   " } } });
    QStringList pushes;
    QStringList decisions;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ChatGroupManagementSection *section = nullptr;

    SectionFixture()
    {
        serveMembers(7, [this](const RecordedRequest &request) {
            return cursorPage(rowsOfRole(members, request), LastPage::NoCursor);
        });
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/7/join-applications"),
            [this](const RecordedRequest &) {
                return FakeResponse::envelope(cursorPage(applications, LastPage::NoCursor));
            });
        // Only application 502 has a decision route. The handler notes the decision sent and
        // accepts it.
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat-groups/7/join-applications/502/decisions"),
            [this](const RecordedRequest &request) {
                decisions.append(QString::fromStdString(request.json->value("decision", std::string())));
                return FakeResponse::envelope(Json::object());
            });
        // The hooks are set before start(), so that loading never runs without them. They stand in
        // for the surrounding page: pushes are recorded and reported as done, a removal is never
        // confirmed, and there is no current detail to offer.
        auto *model = new ChatGroupManagementListsViewModel(container, 7, QStringLiteral("owner"), screenClock);
        ChatGroupManagementListsViewModel::Hooks hooks;
        hooks.toast = [](const QString &, ToastKind) {};
        hooks.push = [this](QString location) {
            pushes.append(location);
            return true;
        };
        hooks.routeIsCurrent = [] { return true; };
        hooks.confirmRemoval = [](ChatGroupMember) -> QCoro::Task<bool> { co_return false; };
        hooks.currentDetail = [] { return std::optional<ChatGroupDetail>(); };
        hooks.reloadDetail = [] {};
        model->setHooks(std::move(hooks));
        section = new ChatGroupManagementSection(model, nullptr, window.get());
        window->resize(420, 640);
        section->resize(420, 640);
        window->show();
        model->start();
        // User 0 and application 502 are the last rows of their lists, so waiting for them means
        // both lists are filled.
        testsupport::runUntil([this] {
            return section->memberList() && section->memberModel()->rowOf(0) >= 0 && section->applicationList()
                && section->applicationModel()->rowOf(502) >= 0;
        });
        testsupport::runUntilIdle();
    }

    // The window goes first and takes the section, its child, with it, while the string lists the
    // hooks write to and the base fixture's server and container still exist.
    ~SectionFixture() { window.reset(); }

    // The row's rectangle in viewport coordinates, ready for the delegates' own geometry
    // functions. A user without a row gives an invalid index and so an empty rectangle.
    [[nodiscard]] QRect rowBox(qint64 userId) const
    {
        return section->memberList()->visualRect(section->memberModel()->index(section->memberModel()->rowOf(userId)));
    }

    // Runs until idle after the click, so a test can assert right away that nothing happened.
    void tap(const QPoint &at) const
    {
        QTest::mouseClick(section->memberList()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        testsupport::runUntilIdle();
    }

    // Looks through all of the application's widgets, because the menu need not be a child of the
    // section.
    [[nodiscard]] static bool menuShown()
    {
        for (QWidget *widget : QApplication::allWidgets())
            if (widget->objectName() == u"group_member_actions_surface" && widget->isVisible())
                return true;
        return false;
    }
};

TEST(ChatGroupManagementSectionTest, PaintedRowsOpenProfilesAndMenusWhereTheMemberAllowsIt)
{
    SectionFixture f;
    const ChatGroupMemberRowModel &rows = *f.section->memberModel();
    ASSERT_EQ(rows.rows().size(), 3);
    EXPECT_EQ(rows.data(rows.index(rows.rowOf(11)), ChatGroupMemberRowModel::KeyRole).toString(),
        QStringLiteral("chat_group_member_11"));
    EXPECT_EQ(rows.data(rows.index(rows.rowOf(11)), ChatGroupMemberRowModel::AvatarKeyRole).toString(),
        QStringLiteral("chat_group_detail_member_avatar_11"));
    EXPECT_EQ(rows.data(rows.index(rows.rowOf(11)), Qt::AccessibleTextRole).toString(),
        QStringLiteral("查看小满的个人主页"));
    EXPECT_EQ(rows.rows().at(rows.rowOf(11)).subtitle, QStringLiteral("成员 · 正常"));
    EXPECT_TRUE(rows.rows().at(rows.rowOf(42)).owner);

    // An avatar opens its member's profile; one without a user id does nothing.
    f.tap(ChatGroupMemberDelegate::avatarRect(f.rowBox(0)).center());
    EXPECT_TRUE(f.pushes.isEmpty());
    f.tap(ChatGroupMemberDelegate::avatarRect(f.rowBox(11)).center());
    ASSERT_EQ(f.pushes.size(), 1);
    // Checks only that the id occurs in the location, which leaves the route's form open.
    EXPECT_TRUE(f.pushes.first().contains(u"11")) << f.pushes.first().toStdString();

    // The owner's row has the pill and no menu; a member's button opens the owner's menu for a member.
    f.tap(ChatGroupMemberDelegate::actionsRect(f.rowBox(42)).center());
    EXPECT_FALSE(SectionFixture::menuShown());
    f.tap(ChatGroupMemberDelegate::actionsRect(f.rowBox(11)).center());
    // Opening the menu may take longer than tap() waits, so its surface is polled for before the
    // entries are collected.
    testsupport::runUntil([] { return SectionFixture::menuShown(); });
    QStringList entries;
    for (QWidget *widget : QApplication::allWidgets())
        if (widget->objectName().startsWith(u"group_member_action_") && widget->isVisible())
            entries.append(widget->objectName());
    // allWidgets() has no useful order, so the names are sorted to match the alphabetical list
    // below.
    entries.sort();
    EXPECT_EQ(entries, (QStringList { QStringLiteral("group_member_action_mute"),
                           QStringLiteral("group_member_action_promote"), QStringLiteral("group_member_action_remove") }));
}

TEST(ChatGroupManagementSectionTest, PaintedApplicationsAreDecidedByTheirButtons)
{
    SectionFixture f;
    const ChatGroupApplicationRowModel &rows = *f.section->applicationModel();
    // A copy of the row, independent of later changes to the model.
    const ChatGroupApplicationRow invited = rows.rows().at(rows.rowOf(502));
    EXPECT_TRUE(invited.memberInvite);
    EXPECT_TRUE(invited.message.isEmpty()) << "a text of blanks shows no line";
    NuvoListView *list = f.section->applicationList();
    const QRect box = list->visualRect(rows.index(rows.rowOf(502)));
    // Overlapping buttons would make one click ambiguous between rejecting and approving.
    EXPECT_FALSE(ChatGroupApplicationDelegate::rejectRect(box).intersects(ChatGroupApplicationDelegate::approveRect(box)));
    // The list is as tall as its rows: the card ends under the last one.
    const QRect last = list->visualRect(rows.index(int(rows.rows().size()) - 1));
    // QRect::bottom() is the last pixel inside, hence the + 1. With two rows of 80 px, the last
    // one spans 80 to 159 and the list must be 160 high.
    EXPECT_EQ(list->height(), last.bottom() + 1) << "rows of " << box.height() << " px";

    // Four pixels in from the row's corner is clear of both buttons.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box.topLeft() + QPoint(4, 4));
    testsupport::runUntilIdle();
    EXPECT_TRUE(f.decisions.isEmpty()) << "the row's texts decide nothing";
    QTest::mouseClick(
        list->viewport(), Qt::LeftButton, Qt::NoModifier, ChatGroupApplicationDelegate::rejectRect(box).center());
    testsupport::runUntil([&f] { return f.decisions.size() == 1; });
    EXPECT_EQ(f.decisions, QStringList { QStringLiteral("reject") });
    // The served array still contains 502, so reading it again would bring the row back: the row
    // has to leave because of the accepted decision. The list is asked for anew, as it may have
    // been rebuilt.
    testsupport::runUntil([&f] {
        return f.section->applicationModel()->rowOf(502) < 0 && f.section->applicationList();
    });
    testsupport::runUntilIdle();
    NuvoListView *shown = f.section->applicationList();
    // Row 0 is now 501 and also the last row, so the list must have shrunk to end beneath it.
    EXPECT_EQ(shown->height(), shown->visualRect(rows.index(0)).bottom() + 1) << "one row left";
}

} // namespace
