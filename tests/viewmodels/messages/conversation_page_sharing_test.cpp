#include "conversation_page_state_fixture.h"

#include "services/share/in_app_share_providers.h"

#include <gtest/gtest.h>

using namespace conversationpagetest;

TEST(ConversationPageSharingTest, AShareSentFromThePickerShowsInItsConversationOnly)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    f.open();
    f.waitLoaded();
    const std::shared_ptr<Broadcast<ImMessage>> sent = f.container->read(inAppShareSentMessagesProvider);
    ImMessage shared = pageMessage(QStringLiteral("share-1"), 40, true);
    shared.text = QStringLiteral("https://m.example/s/abc");
    sent->emit(shared);
    sent->emit(pageMessage(QStringLiteral("elsewhere"), 41, true, QStringLiteral("someone-else")));
    drainEvents();
    EXPECT_TRUE(f.messageIds().contains(QStringLiteral("share-1")));
    EXPECT_FALSE(f.messageIds().contains(QStringLiteral("elsewhere")));
}
