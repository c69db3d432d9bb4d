#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/offline/primary_page_cache.h"

#include <memory>

class OfflineStatusSource;
class PreferencesStore;
class SecureStore;

// How the page cache is built: its switch (off in this configuration) and the stores it seals its entries in.
// Start-up binds the opened preferences and the secure store; unbound, the cache works over private in-memory
// stores (switched off, it touches neither).
struct PrimaryPageCacheSetup final {
    bool enabled = false;
    std::shared_ptr<PreferencesStore> preferences;
    std::shared_ptr<SecureStore> secureStore;
};

extern const Provider<PrimaryPageCacheSetup> primaryPageCacheSetupProvider;
// The process's page cache (switched off in this build), kept targeted at the signed-in account: the session's
// user id while it is authenticated and no session is ending, else none, with the session's generation.
// Watching it follows the cache's notifications; read(primaryPageCacheProvider.notifier()) gives the cache.
extern const NotifierProvider<PrimaryPageCache> primaryPageCacheProvider;
// The offline status views' source over that cache.
extern const Provider<std::shared_ptr<OfflineStatusSource>> offlineStatusSourceProvider;
