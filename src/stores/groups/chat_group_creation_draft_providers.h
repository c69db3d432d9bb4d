#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/groups/chat_group_creation_draft_controller.h"

#include <memory>

class ChatGroupCreationDraftPersistence;
class Clock;
class PreferencesStore;
class SerialQueue;

// The preferences store holding the drafts; in memory unless the application loader overrides it.
extern const Provider<std::shared_ptr<PreferencesStore>> chatGroupCreationDraftPreferencesProvider;
// The clock of draft ages; the system clock unless overridden.
extern const Provider<Clock *> chatGroupCreationDraftClockProvider;
// The storage of the drafts; the preferences implementation by default (an override point).
extern const Provider<std::shared_ptr<ChatGroupCreationDraftPersistence>> chatGroupCreationDraftPersistenceProvider;
// The one chain of draft writes of the process: the controller's saves and removals and the sign-out's removal.
extern const Provider<std::shared_ptr<SerialQueue>> chatGroupCreationDraftWritesProvider;
// Lives for the process; builds again when the current user changes, and is invalidated at sign-out.
extern const NotifierProvider<ChatGroupCreationDraftController> chatGroupCreationDraftProvider;
