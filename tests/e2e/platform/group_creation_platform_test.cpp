// Group creation and invitations against the local platform: 林小雨 opens "发起群聊" from the messages tab's create
// menu, picks 陈一舟 and 漫漫 and completes; the platform reserves the group, the app creates it in the chat service
// under the grant and opens its conversation, where 陈一舟 (on a chat client of his own) and she talk. She invites
// a friend from "邀请成员"; then 陈一舟 invites her into his fitness group and she accepts on "群申请", waits for
// the membership to reach the chat service and enters the chat.
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/friends/message_create_menu.h"
#include "components/messages/group_invitee_list.h"
#include "components/messages/group_invitee_list_model.h"
#include "constants/routes/app_routes.h"
#include "pages/messages/chat_group_invitations_page.h"
#include "pages/messages/create_chat_group_page.h"
#include "pages/messages/invite_chat_group_friends_page.h"
#include "viewmodels/messages/chat_group_invitations_view_model.h"
#include "stores/navigation/route_state.h"
#include "viewmodels/messages/invite_chat_group_friends_view_model.h"

#include "e2e/platform/chat_platform_journey.h"

#include <QPushButton>
#include <QUrlQuery>

namespace e2e {
namespace {

constexpr qint64 kYizhouId = 10002;
constexpr qint64 kManmanId = 10003;
constexpr qint64 kXiaoyuFriendId = 10004;
constexpr qint64 kFitnessGroupId = 305;

class GroupCreationPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    // Through the "+" of the messages tab and its "发起群聊" entry.
    CreateChatGroupPage *openCreateGroup()
    {
        openMessagesTab();
        MessageCreateMenu *menu = nullptr;
        EXPECT_TRUE(reached([&] { return (menu = shown<MessageCreateMenu>(window.get())) != nullptr; }));
        EXPECT_TRUE(reached([&] {
            MessagesPage *messages = shown<MessagesPage>(window.get());
            return messages && messages->mapTo(window.get(), QPoint()).x() == 0;
        }));
        if (!menu)
            return nullptr;
        CreateChatGroupPage *page = nullptr;
        // A tap inside the double-tap guard of the tab's own push is absorbed: open the menu again until it shows.
        EXPECT_TRUE(reached([&] {
            if ((page = qobject_cast<CreateChatGroupPage *>(router()->currentPage())))
                return true;
            if (QAbstractButton *entry = shownButtonNamed(window.get(), QStringLiteral("message_create_action_createGroup")))
                QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
            else
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->rect().center());
            testsupport::runUntilIdle();
            return false;
        }));
        return page;
    }

    // Clicks the friend's row of a picker list.
    static void clickFriend(GroupInviteeList *list, qint64 userId)
    {
        const int row = list->rowOf(userId);
        ASSERT_GE(row, 0) << userId;
        const QRect rect = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    }

    [[nodiscard]] static bool checked(GroupInviteeList *list, qint64 userId)
    {
        const int row = list->rowOf(userId);
        return row >= 0 && list->listModel()->rows().at(row).checked;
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

TEST_F(GroupCreationPlatformJourneyTest, CreateAGroupChatInItInviteAFriendAndAcceptAnInvitation)
{
    signInAs(kFirstPhone);
    CreateChatGroupPage *create = openCreateGroup();
    ASSERT_TRUE(create);
    GroupInviteeList *friends = create->friendList();
    ASSERT_TRUE(reached([&] { return friends->rowOf(kYizhouId) >= 0 && friends->rowOf(kManmanId) >= 0; }));
    clickFriend(friends, kYizhouId);
    ASSERT_TRUE(reached([&] { return checked(friends, kYizhouId); }));
    clickFriend(friends, kManmanId);
    ASSERT_TRUE(reached([&] { return checked(friends, kManmanId); }));
    ASSERT_TRUE(reached([&] { return create->completeButton()->isEnabled(); }));
    EXPECT_EQ(create->completeButton()->text(), QStringLiteral("完成(2)"));
    shotBoth(QStringLiteral("create-group"));

    // One tap creates the group on the platform and in the chat service and opens its conversation.
    click(create->completeButton());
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
    screenshot(QStringLiteral("created-group-conversation"));

    // She invites a friend from "邀请成员".
    (void)router()->push(AppRoutes::inviteChatGroupFriendsPath(groupId));
    InviteChatGroupFriendsPage *invite = nullptr;
    ASSERT_TRUE(reached([&] { return (invite = qobject_cast<InviteChatGroupFriendsPage *>(router()->currentPage())) != nullptr; }));
    ASSERT_TRUE(reached([&] { return invite->friendList()->rowOf(kXiaoyuFriendId) >= 0; }));
    // The group's members are not offered.
    EXPECT_TRUE(reached([&] { return invite->friendList()->rowOf(kYizhouId) < 0; }));
    clickFriend(invite->friendList(), kXiaoyuFriendId);
    ASSERT_TRUE(reached([&] { return invite->viewModel()->state().selection.size() == 1; }));
    screenshot(QStringLiteral("invite-friends"));
    QAbstractButton *submit = shownButtonNamed(invite, QStringLiteral("chat_group_invite_submit"));
    ASSERT_TRUE(submit);
    click(submit);
    ASSERT_TRUE(reached([&] { return qobject_cast<ConversationPage *>(router()->currentPage()) != nullptr; }));
    const Json sent = JsonRead::lenientObject(platformRequest("GET",
        QStringLiteral("/api/v1/me/chat-group-invitations?direction=outgoing"), nullptr, signedInToken(kFirstPhone)), "data");
    ASSERT_EQ(JsonRead::lenientObjectList(sent, "items").size(), 1u) << sent.dump();

    // 陈一舟 invites her into his fitness group; she accepts on "群申请" and enters the chat.
    const Json invited = platformRequest("POST", QStringLiteral("/api/v1/chat-groups/%1/invitations").arg(kFitnessGroupId),
        Json { { "invitees", Json::array({ Json { { "user_id", 10001 }, { "source_type", "friend" } } }) } },
        yizhou.accessToken);
    ASSERT_EQ(JsonRead::lenientInt(invited, "code"), 0) << invited.dump();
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
            && router()->currentLocation().contains(QStringLiteral("chat_group_id=305"));
    })) << router()->currentLocation().toStdString();
}

} // namespace
} // namespace e2e
