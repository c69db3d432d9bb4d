#pragma once

#include "api/client/network_client.h"
#include "providers/provider.h"

#include <memory>

// What the session and cache sides hand the network client: the page cache (primaryPageCacheProvider), the
// companion guard over companionStatusProvider and the App Store statement source, both checking that the session
// identity stayed the same, the session stayed authenticated and no sign-out started while they waited.
struct NetworkClientBinding final {
    std::shared_ptr<PageCacheReader> pageCache;
    CompanionRequestGuard companionRequestGuard;
    AppTransactionLoader appTransactionLoader;
};

extern const Provider<NetworkClientBinding> networkClientBindingProvider;
// A new client whenever the app HTTP client is rebuilt.
extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;
