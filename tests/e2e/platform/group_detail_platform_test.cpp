// The group detail screens of the running application against the local platform: 林小雨 applies to the sample
// world's group 304 插画同好会 (it asks for approval) and withdraws the application, enters the chat of her group
// 301 摄影交流群 and leaves it; 陈一舟, owner of 302 周末约饭, approves a join application, mutes a member, makes
// another one admin and takes it back, removes two members on "群管理" until the group is down to three people, and
// chooses 林小雨 as the next owner on "选择新群主".
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/messages/chat_group_application_delegate.h"
#include "components/messages/chat_group_application_row_model.h"
#include "components/messages/chat_group_member_delegate.h"
#include "components/messages/chat_group_member_row_model.h"
#include "constants/routes/app_routes.h"
#include "models/chat/chat_group_member.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"
#include "pages/messages/chat_group_detail_page.h"
#include "pages/messages/chat_group_management_page.h"
#include "pages/messages/chat_group_management_section.h"
#include "pages/messages/chat_group_settings_page.h"
#include "pages/messages/conversation_page.h"
#include "e2e/platform/member_picker_rows.h"
#include "viewmodels/messages/chat_group_detail_view_model.h"
#include "viewmodels/messages/chat_group_management_lists_view_model.h"
#include "viewmodels/messages/chat_group_management_view_model.h"

#include "e2e/platform/chat_platform_journey.h"
#include "support/input_method_typing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace e2e {
namespace {

constexpr qint64 kPhotoGroupId = 301;
constexpr qint64 kDinnerGroupId = 302;
constexpr qint64 kDrawingGroupId = 304;

// The parameters are taken by value because a coroutine keeps its own copies in its frame: the
// router and the result slot stay alive until the pushed page hands back its value, even though
// the caller has long moved on.
QCoro::Task<void> groupDetailJourneyPush(
    std::shared_ptr<AppRouter> router, QString location, std::shared_ptr<QVariant> result)
{
    *result = co_await router->push(std::move(location));
}

// The helpers look the management section up from the page at each call instead of holding on to
// it, since a section can be replaced while a test runs. Those that need no fixture state are
// static, so the captureless lambdas in the tests can call them.
class GroupDetailPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Screenshots at the phone's size and at 1440 × 900.
    GroupDetailPlatformJourneyTest() { shotSizes = kJourneyShotSizes; }

    [[nodiscard]] static QString toastText()
    {
        // With no toast on screen the result is the empty string, which equals none of the texts
        // waited for, so a comparison stays false until the toast appears.
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    // The member's painted row in the management section on screen, or an invalid box.
    [[nodiscard]] static QRect memberRowBox(ChatGroupDetailPage *page, qint64 userId)
    {
        // Section, list and visibility are checked in turn, because a caller may ask while the
        // section is still being built. Callers test isValid() before they use the box.
        ChatGroupManagementSection *section = page->managementSection();
        NuvoListView *rows = section ? section->memberList() : nullptr;
        if (!rows || !rows->isVisible())
            return {};
        // A negative row means the member is not in the model. Otherwise the box is in the
        // coordinates of the list's viewport, the widget the clicks are sent to.
        const int row = section->memberModel()->rowOf(userId);
        return row < 0 ? QRect() : rows->visualRect(section->memberModel()->index(row));
    }

    // Taps the painted "成员操作" button of a member's row, shown at box in the member list.
    static void tapMemberActions(ChatGroupDetailPage *page, const QRect &box)
    {
        // The button is painted by the delegate and is no widget of its own, so the click goes to
        // the viewport at the place the delegate computes from the row's box. The section and its
        // list must exist and the box must be valid, which memberRowBox establishes just before.
        QTest::mouseClick(page->managementSection()->memberList()->viewport(), Qt::LeftButton, Qt::NoModifier,
            ChatGroupMemberDelegate::actionsRect(box).center());
    }

    // Taps the painted "通过" of the application's row until the condition holds, like tapUntil.
    [[nodiscard]] bool tapApproveUntil(ChatGroupDetailPage *page, qint64 id, const std::function<bool()> &condition)
    {
        // A timer that was never started is invalid, which lets the first tap through at once.
        // After that a tap is repeated only when more than 3000 ms have gone by: with a tap at 0
        // s, a look at 2 s leaves the row alone and one at 3.5 s taps again.
        QElapsedTimer sinceTap;
        return reached([&] {
            if (condition())
                return true;
            ChatGroupManagementSection *section = page->managementSection();
            NuvoListView *rows = section ? section->applicationList() : nullptr;
            // The row is looked up afresh on each pass. Once the application has left the list, or
            // the list is hidden, it is -1 and no tap lands on a neighbouring row.
            const int row = rows && rows->isVisible() ? section->applicationModel()->rowOf(id) : -1;
            if (row >= 0 && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                const QRect box = rows->visualRect(section->applicationModel()->index(row));
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                    ChatGroupApplicationDelegate::approveRect(box).center());
                sinceTap.start();
            }
            // A tap does not count as success by itself; only the condition, read again on a later
            // pass, ends the wait.
            return false;
        });
    }

    ChatGroupDetailPage *openDetail(qint64 id)
    {
        // The push is not awaited here; the page is picked up from the router as soon as it is the
        // current one.
        fireAndForget(router()->push(AppRoutes::chatGroupDetailPath(id)));
        ChatGroupDetailPage *page = nullptr;
        const bool shown = reached([&] {
            page = qobject_cast<ChatGroupDetailPage *>(router()->currentPage());
            // The page alone is not enough: its detail must have loaded and its actions must be on
            // screen, so a test may read state().detail() directly afterwards.
            return page && page->viewModel()->state().detail() && shownAnywhere(QStringLiteral("chat_group_detail_actions"));
        });
        // page may already be set when the wait runs out, for example with the detail still
        // loading, so the outcome of the wait decides what is returned.
        return shown ? page : nullptr;
    }

    [[nodiscard]] static QString labelOf(const QString &name)
    {
        // A button that is not shown gives an empty text, so waiting for a label also waits for
        // its button.
        auto *button = shownAnywhere<QAbstractButton>(name);
        return button ? button->text() : QString();
    }
};

TEST_F(GroupDetailPlatformJourneyTest, AVisitorAppliesToAnApprovalGroupAndWithdraws)
{
    signInAs(kFirstPhone);
    ChatGroupDetailPage *page = openDetail(kDrawingGroupId);
    ASSERT_TRUE(page);
    EXPECT_EQ(labelOf(QStringLiteral("chat_group_detail_join")), QStringLiteral("申请加入"));
    // These absences mean something only because openDetail has already waited for the detail and
    // its actions; on a page still loading they would hold for anyone.
    EXPECT_FALSE(shownAnywhere(QStringLiteral("chat_group_detail_invitation")));
    EXPECT_FALSE(shownAnywhere(QStringLiteral("chat_group_management_section")));
    screenshot(QStringLiteral("group-detail-visitor"));

    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_detail_join"),
        [] { return shownAnywhere(QStringLiteral("chat_group_application_message")); }));
    testsupport::commitWithInputMethod(
        shownAnywhere(QStringLiteral("chat_group_application_message")), QStringLiteral("我也喜欢画画，想来学习"));
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_application_submit"),
        [] { return toastText() == QStringLiteral("入群申请已提交"); }));
    // The toast and the page's buttons are separate signs of the same change, so the button is
    // waited for as well before the membership text is read.
    ASSERT_TRUE(reached(
        [] { return labelOf(QStringLiteral("chat_group_detail_withdraw")) == QStringLiteral("撤回入群申请"); }));
    auto *membership = shownAnywhere<QLabel>(QStringLiteral("chat_group_detail_membership_value"));
    ASSERT_TRUE(membership);
    EXPECT_EQ(membership->text(), QStringLiteral("待审核"));
    screenshot(QStringLiteral("group-detail-applicant"));

    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_detail_withdraw"),
        [] { return shownAnywhere(QStringLiteral("chat_group_leave_confirm")); }));
    // The same confirm button serves for leaving a group in the next test; the toast text tells a
    // withdrawn application from a membership given up.
    ASSERT_TRUE(tapShownUntil(
        QStringLiteral("chat_group_leave_confirm"), [] { return toastText() == QStringLiteral("已撤回申请"); }));
    // The label the test began with is back, so the group can be applied to again.
    ASSERT_TRUE(
        reached([] { return labelOf(QStringLiteral("chat_group_detail_join")) == QStringLiteral("申请加入"); }));
}

TEST_F(GroupDetailPlatformJourneyTest, AMemberEntersTheChatAndLeavesTheGroup)
{
    signInAs(kFirstPhone);
    ChatGroupDetailPage *page = openDetail(kPhotoGroupId);
    ASSERT_TRUE(page);
    ASSERT_TRUE(
        reached([] { return labelOf(QStringLiteral("chat_group_detail_open_chat")) == QStringLiteral("进入聊天"); }));
    EXPECT_TRUE(shownAnywhere(QStringLiteral("chat_group_invite_friends")));
    EXPECT_TRUE(shownAnywhere(QStringLiteral("chat_group_detail_leave")));
    screenshot(QStringLiteral("group-detail-member"));

    // The header's "群号" row copies the number, or says why it could not.
    const QString code = page->viewModel()->state().detail()->groupCode;
    // An empty number would leave the row's accessible name as the bare prefix, and the comparison
    // with the clipboard further down would prove nothing.
    ASSERT_FALSE(code.isEmpty());
    // The row is found by its accessible name, which includes the number, so a row announcing
    // another number does not match. Null means it is not visible yet, hence the wait before the
    // first click.
    const auto numberRow = [&]() -> QWidget * {
        for (QWidget *widget : page->findChildren<QWidget *>())
            if (widget->isVisible() && widget->accessibleName() == QStringLiteral("复制群号 ") + code)
                return widget;
        return nullptr;
    };
    ASSERT_TRUE(reached([&] { return numberRow() != nullptr; }));
    // The refusal comes first: with consent denied the tap has to end in the failure toast. The
    // two outcomes have different texts, so the earlier toast cannot pass for the later one.
    ClipboardGate::setConsentTest([] { return false; });
    QTest::mouseClick(numberRow(), Qt::LeftButton, {}, numberRow()->rect().center());
    EXPECT_TRUE(reached([] { return toastText() == QStringLiteral("暂时无法复制，请稍后再试"); })) << toastText().toStdString();
    ClipboardGate::setConsentTest([] { return true; });
    QTest::mouseClick(numberRow(), Qt::LeftButton, {}, numberRow()->rect().center());
    ASSERT_TRUE(reached([] { return toastText() == QStringLiteral("群号已复制"); })) << toastText().toStdString();
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    // The toast only claims the copy; this checks that the clipboard holds exactly the number,
    // without the row's prefix.
    EXPECT_EQ(AppClipboard::text(), code);

    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_detail_open_chat"),
        [&] { return qobject_cast<ConversationPage *>(router()->currentPage()) != nullptr; }));
    EXPECT_TRUE(router()->currentLocation().contains(QStringLiteral("chat_group_id=301")));
    router()->pop();
    // The comparison is by pointer: the detail page stayed alive beneath the chat, so page can
    // still be used after the pop.
    ASSERT_TRUE(reached([&] { return router()->currentPage() == page; }));

    ASSERT_TRUE(tapShownUntil(
        QStringLiteral("chat_group_detail_leave"), [] { return shownAnywhere(QStringLiteral("chat_group_leave_confirm")); }));
    ASSERT_TRUE(tapShownUntil(
        QStringLiteral("chat_group_leave_confirm"), [] { return toastText() == QStringLiteral("已退出社群"); }));
    // A success, though its words do not say it.
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    // This group's button reads "加入社群", where group 304, which asks for approval, reads "申请加入".
    ASSERT_TRUE(
        reached([] { return labelOf(QStringLiteral("chat_group_detail_join")) == QStringLiteral("加入社群"); }));
}

TEST_F(GroupDetailPlatformJourneyTest, TheOwnerManagesMembersAndChoosesTheNextOwner)
{
    // The steps build on each other. The approval brings the group to 5 people, removing 10003 and
    // 10006 leaves 5 - 2 = 3, and the transfer comes last because it takes the management section
    // away from the signed-in user.
    signInAs(kSecondPhone);
    ChatGroupDetailPage *page = openDetail(kDinnerGroupId);
    ASSERT_TRUE(page);
    // The section is made anew whenever the group's membership is announced (a role change the chat service
    // reports is one): always the one on screen.
    const auto lists = [page]() -> ChatGroupManagementListsViewModel * {
        // Null while the page has no section, so callers check lists() before they read its state.
        return page->managementSection() ? page->managementSection()->viewModel() : nullptr;
    };
    // Both lists must have finished loading and the row of 10003 must have a place on screen; the
    // applications are read right after this.
    ASSERT_TRUE(reached([&] {
        return lists() && !lists()->state().applications.loading && !lists()->state().members.loading
            && memberRowBox(page, 10003).isValid();
    }));
    // The pending applications of the sample world: 10006's own and 10007's through a member.
    qint64 application = 0;
    // The row is addressed by the application's id, not by the applicant's, so the id is looked up
    // from user 10006. Zero stands for not found and stops the test below.
    for (const ChatGroupJoinApplication &item : lists()->state().applications.items)
        if (item.userId == 10006)
            application = item.id;
    ASSERT_GT(application, 0);
    ASSERT_TRUE(tapApproveUntil(page, application, [] { return toastText() == QStringLiteral("已通过申请"); }));
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    // The count comes from the detail's view model and the row from the section's list, two states
    // that need not change together, so both are waited for.
    ASSERT_TRUE(reached([&] {
        return page->viewModel()->state().detail()->memberCount == 5
            && memberRowBox(page, 10006).isValid();
    }));

    const auto roleOf = [&](qint64 userId) {
        if (lists())
            for (const ChatGroupMember &member : lists()->state().members.items)
                if (member.userId == userId)
                    return member.role;
        // No section or no such member gives an empty role, which equals neither "admin" nor
        // "member", so a wait for a role cannot end early on a list that is being rebuilt.
        return QString();
    };
    // A change the chat service announces builds the section afresh; the toast of a role change still in flight
    // then belongs to the section that left, so the new role on screen is what counts.
    const auto menuChoice = [&](qint64 userId, const QString &entry, const QString &toast,
                                const std::function<bool()> &done) {
        // A section built afresh closes the menu that was open in the one it replaced: the owner opens it again,
        // as a person would, rather than waiting on an entry that went with it.
        const QString name = QStringLiteral("group_member_action_") + entry;
        // The entry and the button that opens the menu have separate timers, so opening the menu
        // does not hold back the first tap on its entry.
        QElapsedTimer sinceEntryTap;
        QElapsedTimer sinceMenuTap;
        const bool chosen = reached([&] {
            // Either sign ends the first wait: the toast, or the change itself when its toast was
            // lost with a replaced section. Each use of menuChoice passes a toast text of its own,
            // so the toast of the previous choice does not match.
            if (toastText() == toast || done())
                return true;
            QWidget *target = shownAnywhere(name);
            if (target && target->isEnabled()) {
                if (!sinceEntryTap.isValid() || sinceEntryTap.hasExpired(3000)) {
                    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
                    sinceEntryTap.start();
                }
                return false;
            }
            // The menu is opened only while its entry is not shown. An entry that is shown but
            // disabled is neither tapped nor covered by a second menu.
            const QRect box = page->managementSection() ? memberRowBox(page, userId) : QRect();
            if (!target && box.isValid() && (!sinceMenuTap.isValid() || sinceMenuTap.hasExpired(3000))) {
                tapMemberActions(page, box);
                sinceMenuTap.start();
            }
            // Whichever sign ended the first wait, the second one asks for the change itself and
            // for no member action still pending, so the next choice does not start while this one
            // is under way.
            return false;
        }) && reached([&] { return done() && lists() && lists()->state().pendingMemberIds.isEmpty(); });
        // The caller's assertion would report only a false value; this adds the action, the
        // member, the last toast and whether the menu was left open.
        if (!chosen)
            ADD_FAILURE() << entry.toStdString() << " of " << userId << " ended with the toast "
                          << toastText().toStdString()
                          << (shownAnywhere(QStringLiteral("group_member_action_") + entry) ? ", its menu open" : "");
        return chosen;
    };
    // Muting leaves the role alone, so the member's own isMuted() is read instead of roleOf. With
    // no section or no such member the answer is false and the wait goes on.
    ASSERT_TRUE(menuChoice(10003, QStringLiteral("mute"), QStringLiteral("已禁言 24 小时"), [&] {
        if (lists())
            for (const ChatGroupMember &member : lists()->state().members.items)
                if (member.userId == 10003)
                    return member.isMuted();
        return false;
    }));
    // The promotion has to be seen in the list before the demotion starts: were 10005 still a
    // "member" there, the demotion's condition would hold at once and nothing would be tapped.
    ASSERT_TRUE(menuChoice(
        10005, QStringLiteral("promote"), QStringLiteral("已设为群管"), [&] { return roleOf(10005) == u"admin"; }));
    screenshot(QStringLiteral("group-detail-owner"));
    ASSERT_TRUE(menuChoice(
        10005, QStringLiteral("demote"), QStringLiteral("已取消群管"), [&] { return roleOf(10005) == u"member"; }));
    // Scrolled to the end twice: the first scroll may let rows grow that the second then takes in.
    const auto toMembersEnd = [] {
        // The maximum is read at the moment of scrolling, so the second call reaches the new end
        // if the content has grown in between.
        if (auto *scroll = shownAnywhere<QScrollArea>(QStringLiteral("chat_group_detail_scroll")))
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    };
    screenshot(QStringLiteral("group-detail-owner-members"), { .arrange = [toMembersEnd] {
        toMembersEnd();
        testsupport::runUntilSettled(20s);
        toMembersEnd();
    } });

    // "群管理": two members out, down to three people.
    fireAndForget(router()->push(AppRoutes::chatGroupManagementPath(kDinnerGroupId)));
    ChatGroupManagementPage *management = nullptr;
    // Waiting for 10003 to be listed shows that the rows have arrived, which the check for a
    // missing row below relies on.
    ASSERT_TRUE(reached([&] {
        management = qobject_cast<ChatGroupManagementPage *>(router()->currentPage());
        return management && !management->viewModel()->state().loading && management->memberRows()
            && management->memberRows()->isVisible() && management->rowOf(10003) >= 0;
    }));
    // The owner, 10002, is not offered for removal.
    EXPECT_LT(management->rowOf(10002), 0);
    for (const qint64 userId : { 10003, 10006 }) {
        // Declared inside the loop, the timer starts out invalid for each of the two members, so
        // the tap on 10006 does not wait for the 3000 ms counted from the tap on 10003.
        QElapsedTimer sinceTap;
        ASSERT_TRUE(reached([&] {
            // The selection is looked at before any tap, so a row that is already selected is not
            // tapped a second time.
            if (management->viewModel()->state().isSelected(userId))
                return true;
            NuvoListView *rows = management->memberRows();
            const int row = management->rowOf(userId);
            if (rows && row >= 0 && (!sinceTap.isValid() || sinceTap.hasExpired(3000))) {
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                    rows->visualRect(rows->model()->index(row, 0)).center());
                sinceTap.start();
            }
            return false;
        }));
    }
    // The number in the label follows the selection: two rows chosen give "（2）".
    EXPECT_EQ(labelOf(QStringLiteral("group_management_remove")), QStringLiteral("移出成员（2）"));
    ASSERT_TRUE(tapShownUntil(QStringLiteral("group_management_remove"),
        [] { return shownAnywhere(QStringLiteral("group_management_remove_confirm")); }));
    // The view model's state is read instead of a toast, and the notice alone does not suffice:
    // the removal and the loading must both be over before the page is judged.
    ASSERT_TRUE(tapShownUntil(QStringLiteral("group_management_remove_confirm"), [&] {
        const auto &state = management->viewModel()->state();
        return state.removalNotice == QStringLiteral("已移出 2 位成员") && !state.removing && !state.loading;
    }));
    // With three people left the page shows its minimum notice, and the remove button stays on
    // screen but disabled.
    ASSERT_TRUE(reached([] { return shownAnywhere(QStringLiteral("group_management_minimum")); }));
    EXPECT_FALSE(shownAnywhere<QAbstractButton>(QStringLiteral("group_management_remove"))->isEnabled());
    screenshot(QStringLiteral("group-management"));
    router()->pop();
    ASSERT_TRUE(reached([&] { return router()->currentPage() == page; }));

    // The owner hands the group over from its settings: "转让群主" opens the owner selection, which gives 林小雨
    // back, and the confirmed change reaches the detail page.
    fireAndForget(groupDetailJourneyPush(
        router(), AppRoutes::chatGroupSettingsPath(kDinnerGroupId), std::make_shared<QVariant>()));
    // The transfer entry is waited for together with the page, since it is what the next step taps
    // and its later disappearance is the sign of the handover.
    ASSERT_TRUE(reached([&] {
        return qobject_cast<ChatGroupSettingsPage *>(router()->currentPage())
            && shownAnywhere(QStringLiteral("chat_group_settings_transfer"));
    }));
    MemberPickerPage *owners = nullptr;
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_transfer"), [&] {
        owners = memberPickerNamed(router()->currentPage(), QStringLiteral("group_owner_selection_page"));
        // A row for 10001 shows that the candidates are loaded, so the absence of the present
        // owner checked next is not that of an empty list.
        return owners && owners->rowOf(10001) >= 0;
    }));
    EXPECT_LT(owners->rowOf(10002), 0);
    screenshot(QStringLiteral("group-owner-selection"));
    const auto transferButton = [] {
        // The button is recognised by its text among the widgets of the whole application, so it
        // is found whichever window it sits in; hidden ones are passed over.
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (button && button->isVisible() && button->text() == QStringLiteral("确认转让"))
                return button;
        }
        // The cast gives both return statements the same type, without which the lambda's return
        // type could not be deduced.
        return static_cast<QAbstractButton *>(nullptr);
    };
    ASSERT_TRUE(clickMemberPickerRow(owners, 10001));
    // The button must be visible before it is clicked, as transferButton() gives null until then.
    ASSERT_TRUE(reached([&] { return transferButton() != nullptr; }));
    click(transferButton());
    // Being back on the settings page is not enough, as it was there before the picker opened; the
    // transfer entry must also be gone, which shows that the page knows of the new owner.
    ASSERT_TRUE(reached([&] {
        auto *settings = qobject_cast<ChatGroupSettingsPage *>(router()->currentPage());
        return settings && !shownAnywhere(QStringLiteral("chat_group_settings_transfer"));
    }));
    router()->pop();
    ASSERT_TRUE(reached([&] { return router()->currentPage() == page; }));
    // The detail page lay beneath the settings during the handover, so its role text and the
    // removal of the management section are awaited, not read once.
    ASSERT_TRUE(reached([&] {
        auto *role = shownAnywhere<QLabel>(QStringLiteral("chat_group_detail_role_value"));
        return role && role->text() == QStringLiteral("成员")
            && !shownAnywhere(QStringLiteral("chat_group_management_section"));
    }));
    // The former owner now has the leave button, as the plain member of group 301 did.
    EXPECT_TRUE(shownAnywhere(QStringLiteral("chat_group_detail_leave")));
}

} // namespace
} // namespace e2e
