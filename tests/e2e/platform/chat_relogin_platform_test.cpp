// The chat of the running application through an outage of the local platform that outlasts the chat login's
// scheduled retries: once the platform is back, the chat logs in again by itself.
#include "services/im/im_connection_providers.h"

#include "e2e/platform/chat_platform_journey.h"

namespace e2e {
namespace {

class ChatReloginPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    ChatReloginPlatformJourneyTest()
    {
        // The five retries run out within a second of the platform going away rather than in 104 s.
        appOverrides.push_back(imConnectionRetryDelaysProvider.overrideWithValue({ 50ms, 50ms, 50ms, 50ms, 50ms }));
    }

    [[nodiscard]] ImConnectionController &connection() const
    {
        return *container().read(imConnectionStateProvider.notifier());
    }
};

// The user waits on the messages tab, where nothing of their own asks for the chat, while the platform is gone
// longer than the chat login retries; once it is back, the peer's messages arrive without a send or a refresh.
TEST_F(ChatReloginPlatformJourneyTest, AfterAnOutageLongerThanTheRetriesThePeersMessagesArriveWithoutTheUserSending)
{
    signInAs(kFirstPhone);
    ChatsTab *chats = openMessagesTab();
    const QString key = QStringLiteral("c2c:") + kYizhouImId;
    ASSERT_TRUE(reached([&] { return rowOf(chats, key) >= 0; }));
    ASSERT_TRUE(reached([&] { return connection().state() == ImConnectionState::Connected; }));

    platform.kill();
    ASSERT_TRUE(reached([&] { return connection().retriesSpent(); }));
    EXPECT_NE(connection().state(), ImConnectionState::Connected);
    screenshot(QStringLiteral("chat-outage-retries-spent"));

    ASSERT_TRUE(platform.restart()) << platform.error().toStdString();
    PlatformChatPeer &yizhou = joinAs(kSecondPhone);
    const QString whileAway = QStringLiteral("服务器恢复了吗？我刚发了一条");
    yizhou.send(whileAway, kXiaoyuImId);
    // The app's own next request that the platform answers (its social-event poll runs every 15 s) logs the chat in
    // again, and the conversation's row shows what came meanwhile.
    const auto secondLine = [&] {
        const int row = rowOf(chats, key);
        return row < 0 ? QString() : chats->model().index(row).data(ChatsListModel::SecondLineRole).toString();
    };
    ASSERT_TRUE(reached([&] { return secondLine().contains(whileAway); }, 60s)) << secondLine().toStdString();
    ASSERT_TRUE(reached([&] { return connection().state() == ImConnectionState::Connected; }));
    EXPECT_FALSE(connection().retriesSpent());

    ConversationPage *page = openConversation(key);
    ASSERT_TRUE(page);
    EXPECT_TRUE(messageWithText(page, whileAway));
    const QString live = QStringLiteral("好的，又能收到消息了");
    yizhou.send(live, kXiaoyuImId);
    ASSERT_TRUE(reached([&] { return messageWithText(page, live) != nullptr; }));
    EXPECT_FALSE(messageWithText(page, live)->isMine);
    screenshot(QStringLiteral("chat-outage-received-again"));
}

} // namespace
} // namespace e2e
