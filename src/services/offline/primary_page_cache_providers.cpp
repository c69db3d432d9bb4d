/*
 * Builds the page cache with its stores and keeps it aimed at the signed-in account. The session
 * and the termination barrier are followed separately, merged in one shared view and passed to
 * configure() through retarget(). The last provider wraps the same cache for the offline status
 * views.
 */
#include "services/offline/primary_page_cache_providers.h"

#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/chat_cache/cache_scope.h"
#include "services/offline/page_cache_status_source.h"

namespace {

// The cache with the stores it references, released together and the stores last.
struct OwnedPageCache {
    explicit OwnedPageCache(PrimaryPageCacheSetup bound)
        : setup(std::move(bound))
        , cache(setup.enabled, *setup.preferences, *setup.secureStore, CacheScope::cacheNamespace(AppConfig::current()))
    {
    }

    // Must stay declared before the cache, whose constructor binds references to these stores;
    // neither pointer may be null by then.
    PrimaryPageCacheSetup setup;
    PrimaryPageCache cache;
};

// Each listener receives only its own value, so the latest of both is kept here for retarget().
struct SessionView {
    SessionState session;
    bool barrierRaised = false;
};

void retarget(PrimaryPageCache &cache, const SessionView &view)
{
    std::optional<QString> userId;
    // A raised barrier counts as signed out even while the session is still authenticated, so the
    // cache lets go of the account and clears its scope.
    if (view.session.isAuthenticated() && !view.barrierRaised)
        userId = SessionIdentity::of(view.session).userId;
    cache.configure(userId, view.session.generation);
}

} // namespace

// This configuration builds the page cache switched off.
const Provider<PrimaryPageCacheSetup> primaryPageCacheSetupProvider(
    "primaryPageCacheSetupProvider", [](Ref &) { return PrimaryPageCacheSetup {}; });

const NotifierProvider<PrimaryPageCache> primaryPageCacheProvider("primaryPageCacheProvider", [](Ref &ref) {
    PrimaryPageCacheSetup setup = ref.read(primaryPageCacheSetupProvider);
    if (!setup.preferences)
        setup.preferences = std::make_shared<InMemoryPreferencesStore>();
    if (!setup.secureStore)
        setup.secureStore = std::make_shared<InMemorySecureStore>();
    const auto owned = std::make_shared<OwnedPageCache>(std::move(setup));
    // This pointer shares ownership of the whole bundle while pointing at the cache inside it, so
    // holding the cache keeps its stores alive.
    const std::shared_ptr<PrimaryPageCache> cache(owned, &owned->cache);

    // The callbacks hold the cache weakly, so registering them does not extend its life.
    const std::weak_ptr<PrimaryPageCache> weak = cache;
    auto view = std::make_shared<SessionView>(
        SessionView { ref.read(sessionStoreProvider), ref.read(sessionTerminationBarrierProvider) });
    ref.listen(sessionStoreProvider, [weak, view](const SessionState &next) {
        view->session = next;
        if (const auto target = weak.lock())
            retarget(*target, *view);
    });
    ref.listen(sessionTerminationBarrierProvider, [weak, view](const bool &raised) {
        view->barrierRaised = raised;
        if (const auto target = weak.lock())
            retarget(*target, *view);
    });
    // Applies the starting session; the listeners handle later changes.
    retarget(*cache, *view);
    ref.onDispose([weak]() {
        if (const auto target = weak.lock())
            target->dispose();
    });
    return cache;
});

const Provider<std::shared_ptr<OfflineStatusSource>> offlineStatusSourceProvider(
    "offlineStatusSourceProvider", [](Ref &ref) -> std::shared_ptr<OfflineStatusSource> {
        return std::make_shared<PageCacheStatusSource>(ref.watch(primaryPageCacheProvider.notifier()));
    });
