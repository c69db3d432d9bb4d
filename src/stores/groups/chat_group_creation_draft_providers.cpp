/*
 * Wires the create-group draft controller to its storage, write queue, clock and signed-in user.
 * The storage is built from the watched preferences and clock providers, so an override of either
 * one reaches it. The write queue has a provider of its own, which lets a rebuilt controller go on
 * appending to the same chain as the one it replaces.
 */
#include "stores/groups/chat_group_creation_draft_providers.h"

#include "async/serial_queue.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "stores/groups/shared_preferences_chat_group_creation_draft_persistence.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<PreferencesStore>> chatGroupCreationDraftPreferencesProvider(
    "chatGroupCreationDraftPreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<Clock *> chatGroupCreationDraftClockProvider(
    "chatGroupCreationDraftClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::shared_ptr<ChatGroupCreationDraftPersistence>> chatGroupCreationDraftPersistenceProvider(
    "chatGroupCreationDraftPersistenceProvider", [](Ref &ref) -> std::shared_ptr<ChatGroupCreationDraftPersistence> {
        return std::make_shared<SharedPreferencesChatGroupCreationDraftPersistence>(
            ref.watch(chatGroupCreationDraftPreferencesProvider), *ref.watch(chatGroupCreationDraftClockProvider));
    });

const Provider<std::shared_ptr<SerialQueue>> chatGroupCreationDraftWritesProvider(
    "chatGroupCreationDraftWritesProvider", [](Ref &) { return std::make_shared<SerialQueue>(); });

const NotifierProvider<ChatGroupCreationDraftController> chatGroupCreationDraftProvider(
    "chatGroupCreationDraftProvider", [](Ref &ref) {
        (void)ref.watch(qnCurrentUserProvider);
        // Read, not watched: the rebuild comes from watching the current user above, and the
        // manager only supplies the values taken here.
        QNUserManager *manager = ref.read(qnUserManagerProvider);
        ChatGroupCreationDraftController::Setup setup;
        setup.persistence = ref.watch(chatGroupCreationDraftPersistenceProvider);
        setup.writes = ref.read(chatGroupCreationDraftWritesProvider);
        setup.clock = ref.watch(chatGroupCreationDraftClockProvider);
        // An id of " 42 " gives owner 42, while "abc", "0" or "-5" leaves ownerUserId as Setup
        // made it, as does a missing manager or user.
        if (const std::optional<QNUser> user = manager ? manager->currentUser() : std::nullopt) {
            bool numeric = false;
            const qint64 id = user->id.trimmed().toLongLong(&numeric);
            if (numeric && id > 0)
                setup.ownerUserId = id;
        }
        // Evaluated once per build and false without a manager.
        setup.canCreate = manager && manager->canCreateChatGroup();
        return std::make_shared<ChatGroupCreationDraftController>(std::move(setup));
    });
