// Group creation and invitations against the local platform: 林小雨 opens "发起群聊" from the messages tab's create
// menu, picks 陈一舟 among her friends and 漫漫 among the members of 周末约饭 (a group she administers) and completes;
// the platform reserves the group, the app creates it in the chat service under the grant and opens its
// conversation, where 陈一舟 (on a chat client of his own) and she talk; as its owner she pins her message at once.
// She invites a friend and, through 周末约饭 again, 王大厨 from "邀请成员": the new group reviews nobody, so both join
// at once; then she accepts 陈一舟's invitation into his fitness group on "群申请", waits for the membership to reach
// the chat service and enters the chat. At last she hands the new group over to 陈一舟
// from its settings and leaves it.
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/friends/message_create_menu.h"
#include "components/messages/group_pinned_message_banner.h"
#include "components/messages/managed_group_member_delegate.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "pages/messages/chat_group_invitations_page.h"
#include "pages/messages/chat_group_settings_page.h"
#include "pages/messages/member_picker_page.h"
#include "stores/paging/paged_list_model.h"
#include "viewmodels/messages/chat_group_invitations_view_model.h"
#include "viewmodels/messages/member_picker_holder.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"

#include "e2e/platform/chat_platform_journey.h"
#include "e2e/platform/member_picker_rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QUrlQuery>

namespace e2e {
namespace {

constexpr qint64 kYizhouId = 10002;
constexpr qint64 kManmanId = 10003;
constexpr qint64 kXiaoyuFriendId = 10004;
constexpr qint64 kFitnessGroupId = 305;
constexpr qint64 kCreationDinnerGroupId = 302;
constexpr qint64 kChefId = 10005;

class GroupCreationPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Clicks the friend's row of a picker.
    static void clickFriend(MemberPickerPage *picker, qint64 userId)
    {
        ASSERT_TRUE(clickMemberPickerRow(picker, userId)) << userId;
    }

    // "邀请成员" shown now, or null.
    [[nodiscard]] MemberPickerPage *invitePage()
    {
        return memberPickerNamed(router()->currentPage(), QStringLiteral("invite_chat_group_friends_page"));
    }

    [[nodiscard]] static QString creationToastText()
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    [[nodiscard]] static bool checked(MemberPickerPage *picker, qint64 userId)
    {
        return picker->rowOf(userId) >= 0 && picker->holder()->isSelected(userId);
    }

    // The member picker opened from the managed group's tile of the page shown now.
    MemberPickerPage *openPicker(const QString &tile)
    {
        MemberPickerPage *picker = nullptr;
        EXPECT_TRUE(tapShownUntil(tile, [&] {
            picker = memberPickerNamed(router()->currentPage(), QStringLiteral("managed_group_member_picker_page"));
            return picker != nullptr;
        }));
        return picker;
    }

    static void clickCandidate(MemberPickerPage *picker, qint64 userId)
    {
        ASSERT_TRUE(clickMemberPickerRow(picker, userId)) << userId;
    }

    // Saves the window at the phone's width and at 1440 by 900.
    void shotBoth(const QString &name)
    {
        const QSize size = window->size();
        window->resize(1440, 900);
        testsupport::runUntilSettled(20s);
        screenshot(name + QStringLiteral("-wide"));
        window->resize(size);
        testsupport::runUntilSettled(20s);
        screenshot(name);
    }
};

TEST_F(GroupCreationPlatformJourneyTest, CreateAGroupChatInItInviteFriendsAcceptAnInvitationAndLeaveTheGroup)
{
    signInAs(kFirstPhone);
    MemberPickerPage *create = openCreateGroupPage();
    ASSERT_TRUE(create);
    MemberPickerPage *friends = create;
    ASSERT_TRUE(reached([&] { return friends->rowOf(kYizhouId) >= 0 && friends->rowOf(kManmanId) >= 0; }));
    // Typing narrows the friends loaded at once, before the search the pause sends.
    auto *search = create->findChild<QLineEdit *>(QStringLiteral("create_chat_group_search"));
    ASSERT_TRUE(search);
    const auto hiddenRow = [&](qint64 userId) {
        return create->list()->model()->index(create->rowOf(userId), 0).data(ManagedGroupMemberDelegate::HiddenRole).toBool();
    };
    search->setText(QStringLiteral("一舟"));
    EXPECT_FALSE(hiddenRow(kYizhouId));
    EXPECT_TRUE(hiddenRow(kManmanId));
    search->clear();
    ASSERT_TRUE(reached([&] { return create->rowOf(kManmanId) >= 0 && !hiddenRow(kManmanId); }));
    clickFriend(friends, kYizhouId);
    ASSERT_TRUE(reached([&] { return checked(friends, kYizhouId); }));
    // 漫漫 comes from 周末约饭, the group she administers: its members are offered without her, 陈一舟 shows as
    // already picked among her friends.
    ASSERT_TRUE(reached([&] { return shownAnywhere(QStringLiteral("create_chat_group_source_%1").arg(kCreationDinnerGroupId)); }));
    MemberPickerPage *picker = openPicker(QStringLiteral("create_chat_group_source_%1").arg(kCreationDinnerGroupId));
    ASSERT_TRUE(picker);
    ASSERT_TRUE(reached([&] { return picker->rowOf(kManmanId) >= 0 && picker->rowOf(kChefId) >= 0; }));
    EXPECT_LT(picker->rowOf(10001), 0);
    ASSERT_GE(picker->rowOf(kYizhouId), 0);
    ChatGroupMember yizhouMember;
    yizhouMember.userId = kYizhouId;
    EXPECT_EQ(picker->holder()->subtitle(yizhouMember), QStringLiteral("已通过 active 好友选择"));
    clickCandidate(picker, kManmanId);
    ASSERT_TRUE(reached([&] { return picker->doneButton()->text() == QStringLiteral("完成(2)"); }));
    screenshot(QStringLiteral("managed-member-picker-create"));
    click(picker->doneButton());
    ASSERT_TRUE(reached([&] { return router()->currentPage() == create && checked(friends, kManmanId); }));
    ASSERT_TRUE(reached([&] { return create->doneButton()->isEnabled(); }));
    EXPECT_EQ(create->doneButton()->text(), QStringLiteral("完成(2)"));
    shotBoth(QStringLiteral("create-group"));

    // One tap creates the group on the platform and in the chat service and opens its conversation.
    click(create->doneButton());
    ConversationPage *conversation = nullptr;
    ASSERT_TRUE(reached([&] { return (conversation = qobject_cast<ConversationPage *>(router()->currentPage())) != nullptr; }))
        << router()->currentLocation().toStdString();
    const QString location = router()->currentLocation();
    ASSERT_TRUE(location.startsWith(QStringLiteral("/conversations/group/"))) << location.toStdString();
    const RouteState opened = RouteState::fromLocation(location);
    const qint64 groupId = QUrlQuery(opened.query).queryItemValue(QStringLiteral("chat_group_id")).toLongLong();
    ASSERT_GT(groupId, 0) << location.toStdString();
    const QString imGroupId = QUrl::fromPercentEncoding(opened.path.section(QLatin1Char('/'), 3, 3).toUtf8());
    EXPECT_EQ(imGroupId, QStringLiteral("@TGS#%1").arg(groupId));
    const Json detail = JsonRead::lenientObject(
        platformRequest("GET", QStringLiteral("/api/v1/chat-groups/%1").arg(groupId), nullptr, signedInToken(kFirstPhone)),
        "data");
    EXPECT_EQ(JsonRead::lenientString(detail, "status"), QStringLiteral("active")) << detail.dump();
    EXPECT_EQ(JsonRead::lenientParsedInt(detail, "member_count"), 3) << detail.dump();

    // 陈一舟 writes into the new group from his own chat client; she answers.
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString hello = QStringLiteral("新群建好了，周末一起出去拍照吧");
    yizhou.send(hello, QString(), imGroupId);
    ASSERT_TRUE(reached([&] { return messageWithText(conversation, hello) != nullptr; }));
    const QString answer = QStringLiteral("好呀，我带三脚架");
    typeAndSend(conversation, answer);
    ASSERT_TRUE(reached([&] { return showsSent(conversation, answer); }));
    ASSERT_TRUE(reached([&] { return yizhou.heardText(answer); }));
    // She owns the group from its first moment, before any visit to its settings: her message carries the
    // owner's badge and its menu offers "置顶".
    const QString answerIdentity = imMessageIdentity(*messageWithText(conversation, answer));
    ASSERT_TRUE(reached([&] {
        const MessageRowLayout *row = rowLayout(conversation, answerIdentity);
        return row && row->senderBadge && row->senderBadge->text == QStringLiteral("群主");
    }));
    screenshot(QStringLiteral("created-group-conversation"));
    chooseAction(conversation, answerIdentity, QStringLiteral("置顶"));
    ASSERT_TRUE(reached([&] { return conversation->pinnedBanner() && conversation->pinnedBanner()->isVisible(); }));

    // She invites a friend from "邀请成员".
    (void)router()->push(AppRoutes::inviteChatGroupFriendsPath(groupId));
    MemberPickerPage *invite = nullptr;
    ASSERT_TRUE(reached([&] { return (invite = invitePage()) != nullptr; }));
    ASSERT_TRUE(reached([&] { return invite->rowOf(kXiaoyuFriendId) >= 0; }));
    // The group's members are not offered.
    EXPECT_TRUE(reached([&] { return invite->rowOf(kYizhouId) < 0; }));
    clickFriend(invite, kXiaoyuFriendId);
    ASSERT_TRUE(reached([&] { return invite->holder()->selectionCount() == 1; }));
    // 王大厨 through 周末约饭: the new group's members are not offered there either, and the friend stays picked.
    // Left by its back button, the picker changes nothing.
    MemberPickerPage *invitePicker = openPicker(QStringLiteral("invite_source_group_%1").arg(kCreationDinnerGroupId));
    ASSERT_TRUE(invitePicker);
    ASSERT_TRUE(reached([&] { return invitePicker->rowOf(kChefId) >= 0; }));
    clickCandidate(invitePicker, kChefId);
    ASSERT_TRUE(reached([&] { return invitePicker->doneButton()->text() == QStringLiteral("完成(2)"); }));
    click(shownButtonNamed(invitePicker, QStringLiteral("nuvo-app-bar-leading")));
    ASSERT_TRUE(reached([&] { return router()->currentPage() == invite; }));
    EXPECT_EQ(invite->holder()->selectionCount(), 1);
    invitePicker = openPicker(QStringLiteral("invite_source_group_%1").arg(kCreationDinnerGroupId));
    ASSERT_TRUE(invitePicker);
    ASSERT_TRUE(reached([&] { return invitePicker->rowOf(kChefId) >= 0; }));
    EXPECT_LT(invitePicker->rowOf(kManmanId), 0);
    EXPECT_LT(invitePicker->rowOf(kYizhouId), 0);
    clickCandidate(invitePicker, kChefId);
    ASSERT_TRUE(reached([&] { return invitePicker->doneButton()->text() == QStringLiteral("完成(2)"); }));
    screenshot(QStringLiteral("managed-member-picker-invite"));
    click(invitePicker->doneButton());
    ASSERT_TRUE(reached([&] {
        return router()->currentPage() == invite && invite->holder()->selectionCount() == 2;
    }));
    screenshot(QStringLiteral("invite-friends"));
    QAbstractButton *submit = shownButtonNamed(invite, QStringLiteral("chat_group_invite_done"));
    ASSERT_TRUE(submit);
    click(submit);
    // The new group reviews nobody: both join at once, she is told so, and nothing waits for a review.
    ASSERT_TRUE(reached([&] { return creationToastText() == QStringLiteral("已直接邀请 2 位用户入群"); }))
        << creationToastText().toStdString();
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);
    ASSERT_TRUE(reached([&] { return qobject_cast<ConversationPage *>(router()->currentPage()) != nullptr; }));
    const Json sent = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/me/chat-group-invitations?direction=outgoing"), nullptr, signedInToken(kFirstPhone)), "data");
    int joined = 0;
    for (const Json &item : JsonRead::lenientObjectList(sent, "items"))
        joined += JsonRead::lenientParsedInt(item, "chat_group_id") == groupId
            && JsonRead::lenientString(item, "status") == QStringLiteral("accepted");
    EXPECT_EQ(joined, 2) << sent.dump();
    const Json grown = JsonRead::lenientObject(
        platformRequest("GET", QStringLiteral("/api/v1/chat-groups/%1").arg(groupId), nullptr, signedInToken(kFirstPhone)),
        "data");
    EXPECT_EQ(JsonRead::lenientParsedInt(grown, "member_count"), 5) << grown.dump();
    const Json waiting = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/chat-groups/%1/join-applications").arg(groupId), nullptr, signedInToken(kFirstPhone)), "data");
    EXPECT_TRUE(JsonRead::lenientObjectList(waiting, "items").isEmpty()) << waiting.dump();

    // 陈一舟 had invited her into his fitness group; she accepts on "群申请" and enters the chat.
    (void)router()->push(QStringLiteral("/chat-group-invitations?tab=incoming"));
    ChatGroupInvitationsPage *invitations = nullptr;
    ASSERT_TRUE(reached([&] { return (invitations = qobject_cast<ChatGroupInvitationsPage *>(router()->currentPage())) != nullptr; }));
    QAbstractButton *accept = nullptr;
    ASSERT_TRUE(reached([&] {
        for (QPushButton *button : invitations->findChildren<QPushButton *>())
            if (button->isVisible() && button->objectName().startsWith(QStringLiteral("chat_group_invitation_accept_")))
                accept = button;
        return accept != nullptr;
    }));
    shotBoth(QStringLiteral("group-invitations"));
    click(accept);
    ASSERT_TRUE(reached([&] {
        const auto &progress = invitations->viewModel()->state().joinProgress;
        return progress && progress->canEnterChat();
    }));
    shotBoth(QStringLiteral("group-invitations-accepted"));
    click(shownButtonNamed(invitations, QStringLiteral("chat_group_invitation_enter")));
    ASSERT_TRUE(reached([&] {
        return qobject_cast<ConversationPage *>(router()->currentPage())
            && router()->currentLocation().contains(QStringLiteral("chat_group_id=%1").arg(kFitnessGroupId));
    })) << router()->currentLocation().toStdString();

    // The owner may not simply leave: she hands the new group over to 陈一舟 on "选择新群主", then leaves it.
    (void)router()->push(AppRoutes::chatGroupSettingsPath(groupId));
    ASSERT_TRUE(reached([&] {
        return qobject_cast<ChatGroupSettingsPage *>(router()->currentPage())
            && shownAnywhere(QStringLiteral("chat_group_settings_transfer"));
    }));
    MemberPickerPage *owners = nullptr;
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_transfer"), [&] {
        owners = memberPickerNamed(router()->currentPage(), QStringLiteral("group_owner_selection_page"));
        return owners && owners->rowOf(kYizhouId) >= 0;
    }));
    ASSERT_TRUE(clickMemberPickerRow(owners, kYizhouId));
    ASSERT_TRUE(reached([&] { return shownButton(window.get(), QStringLiteral("确认转让")) != nullptr; }));
    click(shownButton(window.get(), QStringLiteral("确认转让")));
    ASSERT_TRUE(reached([&] {
        return qobject_cast<ChatGroupSettingsPage *>(router()->currentPage())
            && !shownAnywhere(QStringLiteral("chat_group_settings_transfer"))
            && shownAnywhere(QStringLiteral("chat_group_settings_exit"));
    }));
    ASSERT_TRUE(tapShownUntil(QStringLiteral("chat_group_settings_exit"),
        [&] { return shownButton(window.get(), QStringLiteral("确定")) != nullptr; }));
    click(shownButton(window.get(), QStringLiteral("确定")));
    ASSERT_TRUE(reached([&] { return !qobject_cast<ChatGroupSettingsPage *>(router()->currentPage()); }));
    const Json left = JsonRead::lenientObject(platformRequest("GET", QStringLiteral("/api/v1/chat-groups/%1").arg(groupId),
        nullptr, signedInToken(kSecondPhone)), "data");
    EXPECT_EQ(JsonRead::lenientParsedInt(left, "member_count"), 4) << left.dump();
    const Json membership = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/chat-groups/%1").arg(groupId), nullptr, signedInToken(kFirstPhone)), "data");
    EXPECT_NE(JsonRead::lenientString(JsonRead::lenientObject(membership, "membership"), "status"), QStringLiteral("active"))
        << membership.dump();

}

// 读书会 (303) reviews new members: 林小雨, one of its members, invites 阿青 from "邀请成员"; she is told he waits for
// the review, and his invitation is among the join applications its owner 南风读书 decides on "群申请".
TEST_F(GroupCreationPlatformJourneyTest, AnInvitationIntoAReviewedGroupWaitsForItsManagers)
{
    constexpr qint64 kReadingGroupId = 303;
    signInAs(kFirstPhone);
    (void)router()->push(AppRoutes::inviteChatGroupFriendsPath(kReadingGroupId));
    MemberPickerPage *invite = nullptr;
    ASSERT_TRUE(reached([&] { return (invite = invitePage()) != nullptr; }));
    ASSERT_TRUE(reached([&] { return invite->rowOf(kXiaoyuFriendId) >= 0; }));
    clickFriend(invite, kXiaoyuFriendId);
    ASSERT_TRUE(reached([&] { return invite->holder()->selectionCount() == 1; }));
    QAbstractButton *submit = shownButtonNamed(invite, QStringLiteral("chat_group_invite_done"));
    ASSERT_TRUE(submit);
    click(submit);
    ASSERT_TRUE(reached([&] { return creationToastText() == QStringLiteral("已为 1 位用户提交群审核"); }))
        << creationToastText().toStdString();
    EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Success);

    const Json waiting = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/me/managed-chat-group-notices?section=pending"), nullptr, signedInToken(QStringLiteral("13800000011"))),
        "data");
    bool listed = false;
    for (const Json &item : JsonRead::lenientObjectList(waiting, "items"))
        listed = listed
            || (JsonRead::lenientParsedInt(item, "user_id") == kXiaoyuFriendId
                && JsonRead::lenientParsedInt(item, "chat_group_id") == kReadingGroupId
                && JsonRead::lenientString(item, "request_source") == QStringLiteral("member_invite"));
    EXPECT_TRUE(listed) << waiting.dump();
    const Json detail = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/chat-groups/%1").arg(kReadingGroupId), nullptr, signedInToken(QStringLiteral("13800000004"))), "data");
    EXPECT_NE(JsonRead::lenientString(JsonRead::lenientObject(detail, "membership"), "status"), QStringLiteral("active"))
        << detail.dump();
}

// Opened by its location alone, the member picker loads 周末约饭 (which 林小雨 administers) and hands back the
// member she picks; over 读书会, where she is only a member, it says she may not pick from it.
TEST_F(GroupCreationPlatformJourneyTest, TheMemberPickerOpenedByItsLocationHandsBackTheMemberPicked)
{
    signInAs(kFirstPhone);
    QCoro::Task<QVariant> opened = router()->push(AppRoutes::chatGroupMemberPickerPath(kCreationDinnerGroupId));
    MemberPickerPage *picker = nullptr;
    ASSERT_TRUE(reached([&] {
        picker = qobject_cast<MemberPickerPage *>(router()->currentPage());
        return picker && picker->rowOf(kManmanId) >= 0 && picker->rowOf(kChefId) >= 0;
    }));
    EXPECT_EQ(picker->frame()->appBar()->title(), QStringLiteral("周末约饭"));
    EXPECT_LT(picker->rowOf(10001), 0);
    EXPECT_EQ(picker->doneButton()->text(), QStringLiteral("完成(0)"));
    clickCandidate(picker, kManmanId);
    ASSERT_TRUE(reached([&] { return picker->doneButton()->text() == QStringLiteral("完成(1)"); }));
    shotBoth(QStringLiteral("member-picker-by-location"));
    click(picker->doneButton());
    const QVariant picked = testsupport::runTask(std::move(opened));
    ASSERT_TRUE(picked.canConvert<QList<ChatGroupInvitee>>());
    const QList<ChatGroupInvitee> invitees = picked.value<QList<ChatGroupInvitee>>();
    ASSERT_EQ(invitees.size(), 1);
    EXPECT_EQ(invitees.front().userId, kManmanId);
    EXPECT_EQ(invitees.front().sourceChatGroupId, kCreationDinnerGroupId);

    constexpr qint64 kReadingGroupId = 303;
    (void)router()->push(AppRoutes::chatGroupMemberPickerPath(kReadingGroupId));
    ASSERT_TRUE(reached([&] {
        picker = qobject_cast<MemberPickerPage *>(router()->currentPage());
        auto *body = picker ? qobject_cast<AsyncBody *>(picker->frame()->body()) : nullptr;
        return body && body->currentView() == body->messageView()
            && body->messageView()->text() == ManagedGroupMemberPickerViewModel::kNotManagedText;
    }));
    EXPECT_FALSE(picker->doneButton()->isVisible());
    EXPECT_LT(picker->rowOf(kManmanId), 0);
}

} // namespace
} // namespace e2e
