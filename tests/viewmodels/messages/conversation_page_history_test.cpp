/*
 * Examines how a conversation page reads its history from two sources, the local read cache and
 * the chat service. A load of older messages is answered by the cache while it holds any, and
 * otherwise by the service, starting from the stored cursor. CachedHistoryConversation seeds the
 * cache and records each cursor the service is asked for, so the tests can tell which source
 * answered. The state must also stay right when a page fails, when a page arrives after the screen
 * has moved on, and when a chat ends and its cached messages are cleared.
 */
#include "viewmodels/messages/conversation_page_state_fixture.h"

#include "async/completer.h"
#include "models/im/im_client_exception.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace {

using namespace conversationpagetest;
using testsupport::runTask;

// A page over a read cache that is switched on, bound to the signed-in chat login and seeded with m-0 to m-9; the
// service answers the newest page m-10 to m-39 with the cursor "m-10".
struct CachedHistoryConversation : ConversationPageFixture {
    // Declared in the derived struct, so it is deleted before the base's container goes away. The
    // destructor therefore closes the cache while the directory still exists.
    QTemporaryDir cacheDir;
    // One entry for each request to the service; nullopt stands for the newest page.
    QList<std::optional<QString>> cursorsAsked;
    // Has to be set before the service is asked for an older page, because calling an empty
    // std::function throws.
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
        // Messages m-0 to m-9 are stored before the page opens, so the first load already finds
        // them.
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
        // The page goes first so that it no longer uses the cache when the cache is closed.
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
    // 10 cached messages, m-0 to m-9, and 30 from the service, m-10 to m-39, have no id in common,
    // which makes 40.
    EXPECT_EQ(f.page->history().state().messages.size(), 40) << "the cached copy and the service's page merge";
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("m-10"));
    EXPECT_FALSE(f.page->history().state().serviceHistoryExhausted);
    EXPECT_FALSE(f.page->load().state().showingLocalRecords);

    // Nothing older in the cache: the service pages back from the cursor.
    f.olderPage = [](const std::optional<QString> &) {
        QList<ImMessage> older;
        // Gives o-1, o-2 and o-3 the positions -9, -8 and -7, all before m-0 at 0, so they sort to
        // the front.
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
    // An empty page that returns the cursor it was given would make paging ask for the same place
    // forever, so it is treated as a failure.
    runTask(f.page->history().loadOlderMessages());
    EXPECT_TRUE(f.page->history().state().olderHistoryFailed);
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("o-1"));
    // Scrolling to the top does not retry a failed load by itself.
    const int asked = static_cast<int>(f.cursorsAsked.size());
    // The scroll goes through the same path as a user reaching the top, and the drain afterwards
    // gives a wrongly started load time to show up in the count.
    f.page->history().setScrollMetrics(ConversationScrollMetrics { 0, 3000, 0 });
    f.page->history().handleMessageScroll(true);
    drainEvents();
    EXPECT_EQ(f.cursorsAsked.size(), asked);

    // The last page has no cursor: nothing older exists and the next attempt asks nobody.
    f.olderPage = [](const std::optional<QString> &) {
        return ImHistoryPage { { pageMessage(QStringLiteral("o-0"), -10) }, std::nullopt };
    };
    runTask(f.page->history().loadOlderMessages());
    EXPECT_EQ(f.cursorsAsked.last(), QStringLiteral("o-1")) << "the retry asks the failed cursor again";
    EXPECT_FALSE(f.page->history().state().olderHistoryFailed);
    EXPECT_TRUE(f.page->history().state().serviceHistoryExhausted);
    EXPECT_TRUE(f.page->history().state().noMoreHistory);
    EXPECT_EQ(f.messageIds().first(), QStringLiteral("o-0"));
    runTask(f.page->history().loadOlderMessages());
    // Only the retry was added since the count was taken. The last call stopped at the exhausted
    // history.
    EXPECT_EQ(f.cursorsAsked.size(), asked + 1);
}

TEST(ConversationPageHistoryTest, OlderMessagesTheCacheHoldsComeWithoutAskingTheService)
{
    CachedHistoryConversation f;
    f.open();
    f.waitLoaded();
    const std::shared_ptr<ChatReadCache> cache = f.container->read(chatReadCacheProvider);
    // Stored after the page has loaded, at positions -2 and -1, so the page does not show them yet
    // and only a load of older messages can bring them in.
    runTask(
        cache->put({ pageMessage(QStringLiteral("c-1"), -2), pageMessage(QStringLiteral("c-2"), -1) }, cache->epoch()));
    const qsizetype asked = f.cursorsAsked.size();

    runTask(f.page->history().loadOlderMessages());
    EXPECT_EQ(f.cursorsAsked.size(), asked);
    EXPECT_EQ(
        f.messageIds().mid(0, 3), QStringList({ QStringLiteral("c-1"), QStringLiteral("c-2"), QStringLiteral("m-0") }));
    // The cursor marks how far the service has been read. Moving it for a cached page would leave
    // a gap in what the service is asked for later.
    EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("m-10")) << "a cached page keeps the cursor";
    EXPECT_FALSE(f.page->history().state().noMoreHistory);
}

TEST(ConversationPageHistoryTest, TheCacheRefreshesTheMessagesShownAndAddsNone)
{
    CachedHistoryConversation f;
    f.open();
    f.waitLoaded();
    const std::shared_ptr<ChatReadCache> cache = f.container->read(chatReadCacheProvider);
    ImMessage edited = pageMessage(QStringLiteral("m-3"), 3);
    edited.text = QStringLiteral("改过的第3条");
    const qsizetype shown = f.page->history().state().messages.size();

    // One put carries both cases: an edit of m-3, which is shown, and n-1 at position 100, which
    // is not and must stay out.
    runTask(cache->put({ edited, pageMessage(QStringLiteral("n-1"), 100) }, cache->epoch()));
    runUntil([&f] { return f.page->history().state().messages.at(3).text == QStringLiteral("改过的第3条"); });
    EXPECT_EQ(f.page->history().state().messages.size(), shown);
    EXPECT_FALSE(f.messageIds().contains(QStringLiteral("n-1")));
}

// How the screen moved on while an older page was on its way.
struct OlderPageOvertakenCase {
    const char *name;
    // Runs while the older page is still held back, so it decides what the late answer finds.
    std::function<void(CachedHistoryConversation &)> moveOn;
    bool pageFails;
};

TEST(ConversationPageHistoryTest, LoadsOneOlderPageAtATimeAndDropsOneThatArrivesAfterTheScreenMovedOn)
{
    const auto clearHistory = [](CachedHistoryConversation &f) { f.page->clearLocalSendHistory(); };
    const auto switchAccount = [](CachedHistoryConversation &f) { f.signIn(QStringLiteral("2")); };
    const std::vector<OlderPageOvertakenCase> cases {
        { "history cleared, page comes", clearHistory, false },
        { "history cleared, page fails", clearHistory, true },
        { "account switched, page comes", switchAccount, false },
        { "account switched, page fails", switchAccount, true },
    };
    for (const OlderPageOvertakenCase &c : cases) {
        SCOPED_TRACE(c.name);
        CachedHistoryConversation f;
        f.open();
        f.waitLoaded();
        Completer<ImHistoryPage> held;
        // Installed only after the first load, so that just the older page waits. Its answer comes
        // when the test completes or fails the held completer.
        f.client->onLoadHistoryPage
            = [&f, &held](ImConversationKey, std::optional<QString> before, qint64) -> QCoro::Task<ImHistoryPage> {
            f.cursorsAsked.append(before);
            auto answer = held.future();
            co_return co_await std::move(answer);
        };
        const qsizetype asked = f.cursorsAsked.size();
        QCoro::Task<void> loading = f.page->history().loadOlderMessages();
        // The screen may move on only once the request is really out; before that there would be
        // no late answer to drop.
        runUntil([&f, asked] { return f.cursorsAsked.size() == asked + 1; });
        EXPECT_TRUE(f.page->history().state().loadingOlder);
        runTask(f.page->history().loadOlderMessages());
        EXPECT_EQ(f.cursorsAsked.size(), asked + 1) << "a second request while one runs asks nobody";

        c.moveOn(f);
        if (c.pageFails)
            held.fail(std::make_exception_ptr(
                ImClientException(QStringLiteral("超时"), std::nullopt, ImFailureKind::Transient)));
        else
            held.complete(ImHistoryPage { { pageMessage(QStringLiteral("o-1"), -5) }, QStringLiteral("o-1") });
        runTask(std::move(loading));
        EXPECT_FALSE(f.messageIds().contains(QStringLiteral("o-1")));
        // The late page carried the cursor o-1. Still seeing m-10 shows that its cursor was
        // dropped along with its messages.
        EXPECT_EQ(f.page->history().state().nextHistoryCursor, QStringLiteral("m-10"));
        // A failure that belongs to the earlier screen must not mark the present one as failed,
        // and the loading flag has to be released in all four cases.
        EXPECT_FALSE(f.page->history().state().olderHistoryFailed);
        EXPECT_FALSE(f.page->history().state().loadingOlder);
    }
}

TEST(ConversationPageHistoryTest, AnEndedChatLeavesNothingOfThePeerInTheReadCache)
{
    CachedHistoryConversation f;
    const std::shared_ptr<ChatReadCache> cache = f.container->read(chatReadCacheProvider);
    const ImConversationKey ended = ImConversationKey::c2c(kPeer);
    const ImConversationKey other = ImConversationKey::c2c(QStringLiteral("peer-8"));
    // A message of a second peer in the same cache, to show that the clearing goes by
    // conversation.
    runTask(cache->put({ pageMessage(QStringLiteral("x-1"), 1, false, other.targetId) }, cache->epoch()));
    ASSERT_EQ(runTask(cache->read(ended)).size(), 10);

    f.terminatePeer();
    // The clearing runs on its own after the peer is ended, so the cache is read repeatedly until
    // it is empty.
    testsupport::runUntil([&] { return runTask(cache->read(ended)).isEmpty(); });
    EXPECT_EQ(runTask(cache->read(other)).size(), 1) << "only the ended peer's conversation is cleared";
    // Clearing one conversation must not switch the cache off for the others.
    EXPECT_TRUE(cache->isAvailable());
}

} // namespace
