/*
 * Supplies an empty in-memory preferences store by default, whose contents last no longer than the
 * process.
 */
#include "stores/companion/companion_preferences.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "providers/provider_container.h"

const Provider<std::shared_ptr<PreferencesStore>> companionPreferencesProvider("companionPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });
