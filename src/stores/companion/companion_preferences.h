#pragma once

#include "providers/provider.h"

#include <memory>

class PreferencesStore;

// The preferences store that keeps the companion installation (the application's own store; a store in memory
// until the loader puts that one in).
extern const Provider<std::shared_ptr<PreferencesStore>> companionPreferencesProvider;
