#pragma once

#include "providers/provider.h"

#include <memory>

class ChatCacheFiles;
class ChatReadCache;
class Clock;
class SecureStore;

// How the chat read cache is built: its switch (off in this configuration), the secure store holding its keys
// and bindings, and its file layer. Start-up binds the platform's secure store; unbound, the cache works over a
// private in-memory store and the platform's files (switched off, it touches neither).
struct ChatReadCacheSetup final {
    bool enabled = false;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<ChatCacheFiles> files;
    // The system clock when null.
    Clock *clock = nullptr;
};

extern const Provider<ChatReadCacheSetup> chatReadCacheSetupProvider;
// The process's chat read cache, kept targeted at the signed-in account: the session's user id while it is
// authenticated (else none) with its generation, and no account at all from the moment a sign-out raises the
// termination barrier, which destroys the account's binding. The conversation of every peer whose one-to-one
// chat ended is cleared. Closed when disposed.
extern const Provider<std::shared_ptr<ChatReadCache>> chatReadCacheProvider;
