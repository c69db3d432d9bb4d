/*
 * Provides what the create-group screen needs before it can start: the creation limits with the
 * managed groups, and whether the user may create a group at all.
 */
#include "viewmodels/messages/create_chat_group_bootstrap_providers.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "models/chat/chat_group_creation_bootstrap.h"

const AsyncProvider<CreateChatGroupBootstrapData> createChatGroupBootstrapProvider
    = AsyncProvider<CreateChatGroupBootstrapData>::autoDispose(
        "createChatGroupBootstrapProvider", [](Ref ref) -> QCoro::Task<CreateChatGroupBootstrapData> {
            const std::shared_ptr<ChatGroupRepository> repository = ref.watch(chatGroupRepositoryProvider);
            ChatGroupCreationBootstrap bootstrap = co_await repository->fetchCreationBootstrap();
            CreateChatGroupBootstrapData data;
            // Copied out first, because the next line moves bootstrap away.
            data.policy = bootstrap.creationPolicy;
            data.managedGroups = co_await collectManagedChatGroups(repository, std::move(bootstrap));
            co_return data;
        });

// The watched user is discarded: watching only makes this run again when the user changes, while
// the answer comes from the manager. Without a manager it is false.
const Provider<bool> createChatGroupEligibilityProvider("createChatGroupEligibilityProvider", [](Ref &ref) {
    (void)ref.watch(qnCurrentUserProvider);
    QNUserManager *manager = ref.read(qnUserManagerProvider);
    return manager && manager->canCreateChatGroup();
});
