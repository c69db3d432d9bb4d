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

// A share sent from another screen meets the page's handling of arriving messages: at the end of the timeline it
// scrolls there, scrolled up it counts as a new message, and a share the page already shows counts once.
TEST(ConversationPageSharingTest, AShareIsHandledAsAnArrivingMessage)
{
    const struct {
        const char *name;
        std::optional<ConversationScrollMetrics> scroll; // none: no position yet (counts as at the end)
        int shares; // the same share, sent this many times over
        int scrolls;
        int newMessages;
    } cases[] = {
        { "at the end", ConversationScrollMetrics { 960, 1000, 960 }, 1, 1, 0 },
        { "no position yet", std::nullopt, 1, 1, 0 },
        { "scrolled up", ConversationScrollMetrics { 100, 1000, 100 }, 1, 0, 1 },
        { "scrolled up, shown twice", ConversationScrollMetrics { 100, 1000, 100 }, 2, 0, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ConversationPageFixture f;
        f.signInAndMarkGuardsReady();
        f.open();
        f.waitLoaded();
        f.page->history().setScrollMetrics(c.scroll);
        const int scrollsBefore = f.scrollsToBottom;
        const std::shared_ptr<Broadcast<ImMessage>> sent = f.container->read(inAppShareSentMessagesProvider);
        ImMessage shared = pageMessage(QStringLiteral("share-1"), 40, true);
        shared.text = QStringLiteral("https://m.example/s/abc");
        for (int i = 0; i < c.shares; ++i)
            sent->emit(shared);
        drainEvents();
        EXPECT_EQ(f.messageIds().count(QStringLiteral("share-1")), 1);
        EXPECT_EQ(f.scrollsToBottom - scrollsBefore, c.scrolls);
        EXPECT_EQ(f.page->history().state().newMessageCount, c.newMessages);
    }
}

// A page that may not show messages (its chat not yet cleared by the guard) shows no share either.
TEST(ConversationPageSharingTest, ABlockedPageShowsNoShare)
{
    ConversationPageFixture f;
    f.signInAndMarkGuardsReady();
    f.open();
    f.waitLoaded();
    f.guardReady(false);
    const std::shared_ptr<Broadcast<ImMessage>> sent = f.container->read(inAppShareSentMessagesProvider);
    sent->emit(pageMessage(QStringLiteral("share-2"), 41, true));
    drainEvents();
    EXPECT_FALSE(f.messageIds().contains(QStringLiteral("share-2")));
}
