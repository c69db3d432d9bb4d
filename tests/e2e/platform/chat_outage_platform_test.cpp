// The chat screens of the running application while the local platform goes away and comes back: an open
// conversation keeps its history, a text sent meanwhile stays as a failed bubble that goes out once retried, and
// the chats list keeps its one-to-one chats while its refresh fails.
#include "e2e/platform/chat_platform_journey.h"

#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "viewmodels/messages/conversation_sending_holder.h"

namespace e2e {
namespace {

const QString kOutageYizhouKey = QStringLiteral("c2c:") + kYizhouImId;
const QString kOutageSeededText = QStringLiteral("周六约饭别忘了哦，我已经订好位子啦。");

class ChatOutagePlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    [[nodiscard]] ImConnectionState connectionState() const { return container().read(imConnectionStateProvider); }
    // Whether the last check of ended chats against the server succeeded.
    [[nodiscard]] bool guardsReady() const { return container().read(c2cGuardSyncReadyProvider); }

    [[nodiscard]] static QStringList rowKeys(ChatsTab *chats)
    {
        QStringList keys;
        for (int row = 0; row < chats->model().rowCount(); ++row)
            keys.append(chats->model().index(row).data(ChatsListModel::KeyRole).toString());
        return keys;
    }
};

TEST_F(ChatOutagePlatformJourneyTest, ATextSentWhileTheServerIsDownStaysAsAFailedBubbleAndGoesOutWhenRetried)
{
    signInAs(kFirstPhone);
    ConversationPage *page = openConversation(kOutageYizhouKey);
    ASSERT_TRUE(page);
    ASSERT_TRUE(messageWithText(page, kOutageSeededText));

    platform.kill();
    ASSERT_TRUE(reached([&] { return connectionState() != ImConnectionState::Connected; }));
    const QString text = QStringLiteral("服务器停了这条也别丢");
    typeAndSend(page, text);
    // The send fails, and the check of ended chats that follows it fails too.
    ASSERT_TRUE(reached([&] {
        const ImMessage *sent = messageWithText(page, text);
        return sent && sent->deliveryState == ImMessageDeliveryState::Failed && !page->state().sending().state().sending
            && !guardsReady();
    })) << page->state().history().state().messages.size();
    testsupport::runUntilSettled();
    EXPECT_TRUE(messageWithText(page, kOutageSeededText)) << "the history stays";
    ASSERT_TRUE(messageWithText(page, text)) << "the failed bubble stays";
    EXPECT_EQ(messageWithText(page, text)->deliveryState, ImMessageDeliveryState::Failed);
    EXPECT_FALSE(page->state().load().state().error);
    screenshot(QStringLiteral("c2c-outage-failed"), { .sizes = kJourneyShotSizes });

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    ASSERT_TRUE(reached([&] { return connectionState() == ImConnectionState::Connected; }));
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    chooseAction(page, imMessageIdentity(*messageWithText(page, text)), QStringLiteral("重试"));
    ASSERT_TRUE(reached([&] { return showsSent(page, text); }));
    ASSERT_TRUE(reached([&] { return yizhou.heardText(text); })) << "the retried text reaches the peer";
    EXPECT_TRUE(messageWithText(page, kOutageSeededText));
    int copies = 0;
    for (const ImMessage &message : page->state().history().state().messages)
        copies += message.text == text ? 1 : 0;
    EXPECT_EQ(copies, 1) << "the retried bubble became the sent message";
    screenshot(QStringLiteral("c2c-outage-retried"), { .sizes = kJourneyShotSizes });
}

// A chat opened while the server is down cannot load, and the check of ended chats after that failure fails too;
// back on the chats list, and after its refresh fails, every conversation is still listed.
TEST_F(ChatOutagePlatformJourneyTest, TheChatsListKeepsItsOneToOneChatsWhileTheServerIsDown)
{
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    ASSERT_TRUE(reached([&] { return rowOf(chats, kOutageYizhouKey) >= 0 && !chats->state().isRefreshing(); }));
    const QStringList keys = rowKeys(chats);

    platform.kill();
    ASSERT_TRUE(reached([&] { return connectionState() != ImConnectionState::Connected; }));
    ASSERT_TRUE(openConversation(kOutageYizhouKey));
    ASSERT_TRUE(reached([&] { return !guardsReady(); }));
    router()->back();
    ASSERT_TRUE(reached([&] {
        MessagesPage *messages = shown<MessagesPage>(window.get());
        return !qobject_cast<ConversationPage *>(router()->currentPage()) && messages && messages->chatsTab();
    }));
    chats = shown<MessagesPage>(window.get())->chatsTab();
    testsupport::runUntilSettled();
    EXPECT_EQ(rowKeys(chats).join(u' '), keys.join(u' ')) << "the one-to-one chats stay listed";
    chats->refresh();
    ASSERT_TRUE(reached([&] { return !chats->state().isRefreshing(); }));
    testsupport::runUntilSettled();
    EXPECT_EQ(rowKeys(chats).join(u' '), keys.join(u' ')) << "a failed refresh keeps them too";
    screenshot(QStringLiteral("chats-outage"), { .sizes = kJourneyShotSizes });

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    ASSERT_TRUE(reached([&] { return connectionState() == ImConnectionState::Connected && guardsReady(); }));
    chats->refresh();
    ASSERT_TRUE(reached([&] { return !chats->state().isRefreshing(); }));
    EXPECT_EQ(rowKeys(chats).join(u' '), keys.join(u' '));
}

} // namespace
} // namespace e2e
