/*
 * Wires the guard store to its preferences and holds three values that belong to a session. The
 * store is rebuilt when the preferences provider changes. The three state providers watch the
 * session identity without using it: the watch alone makes them build a new, empty state for the
 * next identity.
 */
#include "stores/messages/c2c_guard_providers.h"

#include "config/app_config.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/ref.h"
#include "stores/messages/shared_preferences_c2c_conversation_guard_store.h"

// Contents of this default last no longer than the store object itself.
const Provider<std::shared_ptr<PreferencesStore>> c2cGuardPreferencesProvider("c2cGuardPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<C2cConversationGuardStore>> c2cConversationGuardStoreProvider(
    "c2cConversationGuardStoreProvider", [](Ref &ref) -> std::shared_ptr<C2cConversationGuardStore> {
        return std::make_shared<SharedPreferencesC2cConversationGuardStore>(
            ref.watch(c2cGuardPreferencesProvider), AppConfig::current().apiBaseUrl());
    });

const NotifierProvider<C2cGuardStateValue<C2cGuardSnapshot>> c2cGuardSnapshotProvider(
    "c2cGuardSnapshotProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<C2cGuardStateValue<C2cGuardSnapshot>>();
    });

// Without the watch, a true left by one session would still stand in the next.
const NotifierProvider<C2cGuardStateValue<bool>> c2cGuardSyncReadyProvider("c2cGuardSyncReadyProvider", [](Ref &ref) {
    (void)ref.watch(sessionIdentityProvider);
    return std::make_shared<C2cGuardStateValue<bool>>(false);
});

const NotifierProvider<C2cGuardStateValue<QSet<QString>>> c2cTerminatedPeersProvider(
    "c2cTerminatedPeersProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<C2cGuardStateValue<QSet<QString>>>();
    });
