#pragma once

#include "api/client/network_client.h"
#include "providers/provider.h"

#include <memory>

// What the session and cache sides hand the network client: the page cache, the companion guard and the
// statement source. By default there is no cache, every companion request but the status read is refused and no
// statement source exists; start-up binds the real ones (makeCompanionRequestGuard, makeAppTransactionLoader).
struct NetworkClientBinding final {
    std::shared_ptr<PageCacheReader> pageCache;
    CompanionRequestGuard companionRequestGuard;
    AppTransactionLoader appTransactionLoader;
};

extern const Provider<NetworkClientBinding> networkClientBindingProvider;
// A new client whenever the app HTTP client is rebuilt.
extern const Provider<std::shared_ptr<NetworkClient>> networkClientProvider;
