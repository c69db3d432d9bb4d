#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "stores/messages/c2c_guard_state_value.h"

#include <QSet>
#include <QString>

#include <memory>

class C2cConversationGuardStore;
class PreferencesStore;

// The preferences the guard snapshots are kept in; in memory unless the application loader overrides it.
extern const Provider<std::shared_ptr<PreferencesStore>> c2cGuardPreferencesProvider;
// The one guard store of the process.
extern const Provider<std::shared_ptr<C2cConversationGuardStore>> c2cConversationGuardStoreProvider;

// Each starts anew (default snapshot, false, empty) at every session identity, so one account's guards never show
// for another. Only the guard sync writes them.
extern const NotifierProvider<C2cGuardStateValue<C2cGuardSnapshot>> c2cGuardSnapshotProvider;
extern const NotifierProvider<C2cGuardStateValue<bool>> c2cGuardSyncReadyProvider;
// The chat ids of the peers whose chats are ended (guard terminations and local ones).
extern const NotifierProvider<C2cGuardStateValue<QSet<QString>>> c2cTerminatedPeersProvider;
