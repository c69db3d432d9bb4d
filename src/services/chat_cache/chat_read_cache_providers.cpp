/*
 * Builds the shared chat cache and steers it by the session, the termination barrier and the set
 * of ended one-to-one chats. The first two lead to configure, the last to clear. The listeners
 * hold weak pointers, while the dispose callback owns the cache until its close has finished.
 */
#include "services/chat_cache/chat_read_cache_providers.h"

#include "async/fire_and_forget.h"
#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/chat_cache/cache_scope.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/chat_read_cache.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"

namespace {

// The cache with the store it references, released together and the store last.
struct OwnedCache {
    explicit OwnedCache(ChatReadCacheSetup bound)
        : setup(std::move(bound))
        , cache(setup.enabled, setup.files, *setup.secureStore, CacheScope::cacheNamespace(AppConfig::current()),
              setup.clock ? *setup.clock : Clock::system())
    {
    }

    // Must stay declared before the cache, whose constructor reads it and which refers to its
    // store until destroyed.
    ChatReadCacheSetup setup;
    ChatReadCache cache;
};

void retarget(ChatReadCache &cache, const SessionState &session)
{
    // Left empty without a signed-in user, which makes configure destroy the previous account's
    // cache.
    std::optional<QString> userId;
    if (session.isAuthenticated())
        userId = session.userId;
    cache.configure(userId, session.generation);
}

// Keeps the cache and its store until the close has run.
QCoro::Task<void> closeCache(std::shared_ptr<OwnedCache> owned)
{
    auto closing = owned->cache.close();
    co_await std::move(closing);
}

} // namespace

const Provider<ChatReadCacheSetup> chatReadCacheSetupProvider(
    "chatReadCacheSetupProvider", [](Ref &) { return ChatReadCacheSetup {}; });

const Provider<std::shared_ptr<ChatReadCache>> chatReadCacheProvider("chatReadCacheProvider", [](Ref &ref) {
    ChatReadCacheSetup setup = ref.read(chatReadCacheSetupProvider);
    // Store and files must be filled in before OwnedCache is built, as it dereferences the store.
    if (!setup.secureStore)
        setup.secureStore = std::make_shared<InMemorySecureStore>();
    if (!setup.files)
        setup.files = createChatCacheFiles();
    const auto owned = std::make_shared<OwnedCache>(std::move(setup));
    // Points at the member but shares ownership of the whole OwnedCache, so whoever holds the
    // cache also keeps its store alive.
    const std::shared_ptr<ChatReadCache> cache(owned, &owned->cache);

    const std::weak_ptr<ChatReadCache> weak = cache;
    ref.listen(sessionStoreProvider, [weak](const SessionState &next) {
        if (const auto target = weak.lock())
            retarget(*target, next);
    });
    // A raised barrier acts as a sign-out. Lowering it does nothing; the next session change sets
    // the account again.
    ref.listen(sessionTerminationBarrierProvider, [weak](const bool &raised) {
        const auto target = weak.lock();
        if (target && raised)
            target->configure(std::nullopt, -1);
    });
    // An ended one-to-one chat leaves nothing of the peer's conversation behind.
    ref.listen(c2cTerminatedPeersProvider, [weak](const QSet<QString> &peers) {
        const auto target = weak.lock();
        if (!target)
            return;
        for (const QString &peer : peers)
            fireAndForget(target->clear(ImConversationKey::c2c(peer)), [](std::exception_ptr) {});
    });
    // Applies the session as it stands now, since the cache starts without an account.
    retarget(*cache, ref.read(sessionStoreProvider));
    ref.onDispose([owned]() { fireAndForget(closeCache(owned), [](std::exception_ptr) {}); });
    return cache;
});
