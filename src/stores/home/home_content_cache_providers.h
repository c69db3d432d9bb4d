#pragma once

#include "providers/provider.h"

#include <memory>

class HomeContentCacheStore;
class PreferencesStore;

// The preferences the home content cache lives in: a private in-memory store by default; start-up overrides it
// with the opened process preferences.
extern const Provider<std::shared_ptr<PreferencesStore>> homeContentCachePreferencesProvider;
// The one store of the process, on the system clock.
extern const Provider<std::shared_ptr<HomeContentCacheStore>> homeContentCacheStoreProvider;
// No value of its own: while it lives, the entry of an account is cleared as soon as the signed-in user id
// changes away from it (sign-out or a switch). Kept alive by the app root.
extern const Provider<bool> homeContentCacheLifecycleProvider;
