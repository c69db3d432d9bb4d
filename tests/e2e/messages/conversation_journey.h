#pragma once

// A conversation of the running application: the app from its entry point (as AppJourneyTest starts it), signed
// in by password, with the chat service it runs in-process seeded by a second account, a peer that logs in to
// the same service, creates a group with the user and writes to it. The user reaches the group from the
// messages tab the way a user does: the "消息" tab, then the conversation's row.
#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/messages/message_timeline_delegate.h"
#include "components/messages/message_timeline_model.h"
#include "components/messages/message_timeline_view.h"
#include "main/app_provider_scope.h"
#include "models/im/im_message_merge.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/chats_tab.h"
#include "pages/messages/conversation_page.h"
#include "pages/messages/messages_page.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "platform/im/local_im_test_fixture.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/im/im_connection_providers.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include "e2e/app_journey_test.h"
#include "support/input_method_typing.h"
#include "support/reached.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace e2e {

using testsupport::reached;
using testsupport::typeWithInputMethod;

inline const QString kMyImUserId = QStringLiteral("im-42");
inline const QString kPeerImUserId = QStringLiteral("im-7");
inline const QString kPeerNickname = QStringLiteral("阿山");
inline const QString kGroupImId = QStringLiteral("@TGS#walkers");
inline const QString kGroupName = QStringLiteral("周末徒步");
inline constexpr qint64 kGroupChatId = 88;

class ConversationJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override
    {
        AppJourneyTest::SetUp();
        serveChat();
    }

    void TearDown() override
    {
        // The peer's client points into the app's service, which goes with the window.
        peer.sdk.reset();
        AppJourneyTest::TearDown();
    }

    // What the fake API answers for chatting: the chat ticket (the in-process service takes any signature it
    // sees first), the C2C guards, an empty friend list, and the group as the user's active group where the user
    // may send.
    void serveChat()
    {
        server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/session"), [](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "sdk_app_id", LocalImService::kDefaultSdkAppId },
                { "im_user_id", kMyImUserId.toStdString() }, { "user_sig", "sig-e2e-42" },
                { "expires_at", (Clock::system().now() + std::chrono::hours(2)).toIsoUtc().toStdString() },
                { "account_status", "active" } });
        });
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/friends"),
            FakeResponse::envelope(Json { { "items", Json::array() }, { "next_cursor", nullptr } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat-groups"),
            FakeResponse::envelope(Json { { "items",
                                              Json::array({ Json { { "id", kGroupChatId }, { "name", kGroupName.toStdString() },
                                                  { "status", "active" }, { "my_status", "active" }, { "my_role", "member" },
                                                  { "member_count", 2 }, { "provider_group_id", kGroupImId.toStdString() } } }) },
                { "has_more", false }, { "next_cursor", nullptr } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/%1").arg(kGroupChatId),
            FakeResponse::envelope(Json { { "id", kGroupChatId }, { "name", kGroupName.toStdString() },
                { "status", "active" }, { "provider_group_id", kGroupImId.toStdString() }, { "can_enter_chat", true },
                { "membership", Json { { "role", "member" }, { "status", "active" } } } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/%1/send-authorization").arg(kGroupChatId),
            FakeResponse::envelope(Json { { "id", kGroupChatId }, { "provider_group_id", kGroupImId.toStdString() },
                { "read_receipts_enabled", true } }));
    }

    // Through consent, the intro guide and the password sign-in to the home tab.
    void signIn()
    {
        start();
        window->resize(440, 800);
        window->show();
        signInToHome();
    }

    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<LocalImService> chatService() const { return container().read(localImServiceProvider); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // The peer logs in to the app's chat service and creates the group with the user in it.
    void seedGroup()
    {
        const std::shared_ptr<LocalImService> service = chatService();
        service->addAccount(kPeerImUserId, kPeerNickname);
        service->addAccount(kMyImUserId, QStringLiteral("小鹿"));
        peer.sdk = std::make_unique<LocalImSdk>(*service, Clock::system());
        ASSERT_TRUE(testsupport::runTask(peer.sdk->initSdk(service->sdkAppId(), &peer.listener)).data);
        testsupport::runTask(peer.sdk->addAdvancedMessageListener(&peer.listener));
        ASSERT_EQ(testsupport::runTask(peer.sdk->login(kPeerImUserId, service->issueUserSig(kPeerImUserId, std::chrono::hours(1)))).code, 0);
        ImSdkCreateGroupParams params;
        params.groupId = kGroupImId;
        params.groupType = QStringLiteral("Work");
        params.groupName = kGroupName;
        params.memberList = { ImSdkCreateGroupMember { kMyImUserId } };
        ASSERT_EQ(testsupport::runTask(peer.sdk->createGroup(params)).code, 0);
    }

    // A text or an image (a file on disk) from the peer into the group.
    void peerSendsText(const QString &text)
    {
        ImSdkSendParams params;
        params.message = testsupport::runTask(peer.sdk->createTextMessage(text)).data.message;
        params.groupId = kGroupImId;
        ASSERT_EQ(testsupport::runTask(peer.sdk->sendMessage(params, {})).code, 0);
    }

    void peerSendsImage(const QString &path)
    {
        ImSdkSendParams params;
        params.message = testsupport::runTask(peer.sdk->createImageMessage(path)).data.message;
        params.groupId = kGroupImId;
        ASSERT_EQ(testsupport::runTask(peer.sdk->sendMessage(params, {})).code, 0);
    }

    // From the shell's "消息" tab, a click on the group's row; answers the conversation page once it loaded.
    ConversationPage *openGroupFromMessagesTab()
    {
        auto *tabBar = shown<MainShell>(window.get())->findChild<QWidget *>(QStringLiteral("mainTabBar"));
        if (!tabBar)
            return nullptr;
        click(shownButton(tabBar, QStringLiteral("消息")));
        waitFor([&] { return shown<MessagesPage>(window.get()) && shown<MessagesPage>(window.get())->chatsTab(); });
        ChatsTab *chats = shown<MessagesPage>(window.get())->chatsTab();
        const QString key = QStringLiteral("group:") + kGroupImId;
        const auto rowOfGroup = [chats, key] {
            for (int row = 0; row < chats->model().rowCount(); ++row) {
                if (chats->model().index(row).data(ChatsListModel::KeyRole).toString() == key)
                    return row;
            }
            return -1;
        };
        waitFor([&] { return rowOfGroup() >= 0; });
        ChatsListView *list = chats->listView();
        const QRect rect = list->visualRect(chats->model().index(rowOfGroup()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        waitFor([&] { return qobject_cast<ConversationPage *>(router()->currentPage()) != nullptr; });
        auto *page = qobject_cast<ConversationPage *>(router()->currentPage());
        waitFor([page] { return !page->state().load().state().loading; });
        return page;
    }

    // The message's row layout in the page's timeline as it is shown now.
    [[nodiscard]] static const MessageRowLayout *rowLayout(ConversationPage *page, const QString &identity)
    {
        MessageTimelineView *timeline = page->timeline();
        const QModelIndex index = timeline->timelineModel()->index(timeline->timelineModel()->rowOfIdentity(identity));
        if (!index.isValid())
            return nullptr;
        return timeline->timelineDelegate()->layoutFor(index, timeline->visualRect(index).width());
    }

    // The identity of the newest loaded message whose text is this one; empty when there is none.
    [[nodiscard]] static QString identityOfText(ConversationPage *page, const QString &text)
    {
        const QList<ImMessage> &messages = page->state().history().state().messages;
        for (auto it = messages.crbegin(); it != messages.crend(); ++it) {
            if (it->text == text)
                return imMessageIdentity(*it);
        }
        return {};
    }

    LocalImClient peer;
};

} // namespace e2e
