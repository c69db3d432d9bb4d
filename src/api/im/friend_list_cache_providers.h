#pragma once

#include "providers/provider.h"

#include <memory>

class FriendListCacheStore;
class PreferencesStore;

// The preferences the friend-list pages live in: a private in-memory store by default; start-up overrides it with
// the opened process preferences.
extern const Provider<std::shared_ptr<PreferencesStore>> friendListCachePreferencesProvider;
extern const Provider<std::shared_ptr<FriendListCacheStore>> friendListCacheStoreProvider;
// No value of its own: while it lives, the pages of an account are cleared as soon as the session's access token
// belongs to another account or to none. Kept alive by the friend repository.
extern const Provider<bool> friendListCacheLifecycleProvider;
