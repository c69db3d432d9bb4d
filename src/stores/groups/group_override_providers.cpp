/*
 * Creates the holders of the groups' local overrides and remarks and wires them to the services
 * they need. Dependencies are passed as functions that look them up in the container when called,
 * not when the holder is built. The remarks alone watch the session identity, so they are rebuilt
 * when it changes.
 */
#include "stores/groups/group_override_providers.h"

#include "api/im/conversation_preference_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"

const NotifierProvider<ChatGroupAvatarOverrides> chatGroupAvatarOverridesProvider(
    "chatGroupAvatarOverridesProvider", [](Ref &) { return std::make_shared<ChatGroupAvatarOverrides>(); });

const NotifierProvider<ChatGroupNoticeOverrides> chatGroupNoticeOverridesProvider(
    "chatGroupNoticeOverridesProvider", [](Ref &) { return std::make_shared<ChatGroupNoticeOverrides>(); });

const NotifierProvider<ChatGroupTitleOverrides> chatGroupTitleOverridesProvider(
    "chatGroupTitleOverridesProvider", [](Ref &ref) {
        // The title overrides reach the notices and avatars through these functions, so building
        // the titles does not build the other two. The raw pointer requires the container to be
        // alive at each call.
        ProviderContainer *container = &ref.container();
        ChatGroupTitleOverrides::Siblings siblings;
        siblings.notices = [container] { return container->read(chatGroupNoticeOverridesProvider.notifier()); };
        siblings.avatars = [container] { return container->read(chatGroupAvatarOverridesProvider.notifier()); };
        return std::make_shared<ChatGroupTitleOverrides>(std::move(siblings));
    });

const NotifierProvider<ChatGroupConversationProfileOverrides> chatGroupConversationProfileOverridesProvider(
    "chatGroupConversationProfileOverridesProvider",
    [](Ref &) { return std::make_shared<ChatGroupConversationProfileOverrides>(); });

const NotifierProvider<ChatGroupConversationRemarks> chatGroupConversationRemarksProvider(
    "chatGroupConversationRemarksProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        ProviderContainer *container = &ref.container();
        // A screen may keep the remarks past their container: once it let go of them they read nothing of it, and
        // a refresh still on its way then finds another identity and ends.
        auto live = std::make_shared<bool>(true);
        // The flag is shared: the holder's function keeps it allocated after the provider has been
        // disposed, and still reads false from it.
        ref.onDispose([live] { *live = false; });
        ChatGroupConversationRemarks::Dependencies dependencies;
        dependencies.repository = [container] { return container->read(conversationPreferenceRepositoryProvider); };
        dependencies.sessionIdentity = [container, live] {
            // After disposal the answer is -1 without a user id, and the container pointer is not
            // touched.
            return *live ? container->read(sessionIdentityProvider) : SessionIdentity { -1, std::nullopt };
        };
        return std::make_shared<ChatGroupConversationRemarks>(std::move(dependencies));
    });
