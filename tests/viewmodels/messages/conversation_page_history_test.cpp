#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using namespace conversationpagetest;
using testsupport::runTask;

// A page over a read cache that is switched on, bound to the signed-in chat login and seeded with m-0 to m-9; the
// service answers the newest page m-10 to m-39 with the cursor "m-10".
struct CachedHistoryConversation : ConversationPageFixture {
    QTemporaryDir cacheDir;
    QList<std::optional<QString>> cursorsAsked;
    std::function<ImHistoryPage(const std::optional<QString> &)> olderPage;

    CachedHistoryConversation()
    {
        ChatReadCacheSetup setup;
        setup.enabled = true;
        setup.files = std::make_shared<NativeChatCacheFiles>(cacheDir.path());
        setup.clock = &clock;
        start(
            imconnectiontest::signedInAs(QStringLiteral("1")), { chatReadCacheSetupProvider.overrideWithValue(setup) });
        guardReady(true);
        runTask(controller->ensureConnected());
        const std::shared_ptr<ChatReadCache> cache = container->read(chatReadCacheProvider);
        runTask(cache->put(pageMessages(10), cache->epoch()));
        client->onLoadHistoryPage
            = [this](ImConversationKey, std::optional<QString> before, qint64 limit) -> QCoro::Task<ImHistoryPage> {
            EXPECT_EQ(limit, 30);
            cursorsAsked.append(before);
            if (!before)
                co_return ImHistoryPage { pageMessages(30, 10), QStringLiteral("m-10") };
            co_return olderPage(before);
        };
    }

    ~CachedHistoryConversation()
    {
        page.reset();
        runTask(container->read(chatReadCacheProvider)->close());
    }
};

TEST(ConversationPageHistoryTest, PagesOlderHistoryFromTheCacheThenTheServiceByCursor)
{
    CachedHistoryConversation f;
    ASSERT_TRUE(f.page == nullptr);
    f.open();
    f.waitLoaded();
    ASSERT_TRUE(f.page->context().usesReadCache());
    EXPECT_EQ(f.page->history().state().messages.size(), 40) << "the cached copy and the service's page merge";
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("m-10"));
    EXPECT_FALSE(f.page->history().state().serviceHistoryExhausted);
    EXPECT_FALSE(f.page->load().state().showingLocalRecords);

    // Nothing older in the cache: the service pages back from the cursor.
    f.olderPage = [](const std::optional<QString> &) {
        QList<ImMessage> older;
        for (int i = 1; i <= 3; ++i)
            older.append(pageMessage(QStringLiteral("o-%1").arg(i), -10 + i));
        return ImHistoryPage { older, QStringLiteral("o-1") };
    };
    runTask(f.page->history().loadOlderMessages());
    EXPECT_EQ(f.cursorsAsked.last(), QStringLiteral("m-10"));
    EXPECT_EQ(f.messageIds().first(), QStringLiteral("o-1"));
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("o-1"));
    EXPECT_FALSE(f.page->history().state().loadingOlder);

    // A cursor that does not advance fails and stays where it was.
    f.olderPage = [](const std::optional<QString> &before) { return ImHistoryPage { {}, before }; };
    runTask(f.page->history().loadOlderMessages());
    EXPECT_TRUE(f.page->history().state().olderHistoryFailed);
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("o-1"));
    // Scrolling to the top does not retry a failed load by itself.
    const int asked = static_cast<int>(f.cursorsAsked.size());
    f.page->history().setScrollMetrics(ConversationScrollMetrics { 0, 3000, 0 });
    f.page->history().handleMessageScroll(true);
    drainEvents();
    EXPECT_EQ(f.cursorsAsked.size(), asked);

    // The last page has no cursor: nothing older exists and the next attempt asks nobody.
    f.olderPage = [](const std::optional<QString> &) {
        return ImHistoryPage { { pageMessage(QStringLiteral("o-0"), -10) }, std::nullopt };
    };
    runTask(f.page->history().loadOlderMessages());
    EXPECT_FALSE(f.page->history().state().olderHistoryFailed);
    EXPECT_TRUE(f.page->history().state().serviceHistoryExhausted);
    EXPECT_TRUE(f.page->history().state().noMoreHistory);
    EXPECT_EQ(f.messageIds().first(), QStringLiteral("o-0"));
    runTask(f.page->history().loadOlderMessages());
    EXPECT_EQ(f.cursorsAsked.size(), asked + 1);
}

TEST(ConversationPageHistoryTest, AnEndedChatLeavesNothingOfThePeerInTheReadCache)
{
    CachedHistoryConversation f;
    const std::shared_ptr<ChatReadCache> cache = f.container->read(chatReadCacheProvider);
    const ImConversationKey ended = ImConversationKey::c2c(kPeer);
    const ImConversationKey other = ImConversationKey::c2c(QStringLiteral("peer-8"));
    runTask(cache->put({ pageMessage(QStringLiteral("x-1"), 1, false, other.targetId) }, cache->epoch()));
    ASSERT_EQ(runTask(cache->read(ended)).size(), 10);

    f.terminatePeer();
    testsupport::runUntil([&] { return runTask(cache->read(ended)).isEmpty(); });
    EXPECT_EQ(runTask(cache->read(other)).size(), 1) << "only the ended peer's conversation is cleared";
    EXPECT_TRUE(cache->isAvailable());
}

} // namespace
