/*
 * Builds the controller that loads the viewer's relationship with one user id, and starts that
 * load before handing it out. A change of the identity or either repository, or the relationship
 * reload hook, builds a new controller, and the dispose hook ends the old one's work.
 */
#include "viewmodels/friends/chat_profile_friend_action_providers.h"

#include "api/im/friend_repository_providers.h"
#include "api/profile/public_user_profile_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "stores/friends/relationship_change.h"

const NotifierProviderFamily<ChatProfileFriendActionController, qint64> chatProfileFriendActionProvider
    = NotifierProviderFamily<ChatProfileFriendActionController, qint64>::autoDispose("chatProfileFriendActionProvider",
        [](Ref &ref, const qint64 &userId) -> std::shared_ptr<ChatProfileFriendActionController> {
            RelationshipChange::reloadOn(ref, userId);
            const SessionIdentity identity = ref.watch(sessionIdentityProvider);
            auto profiles = ref.watch(publicUserProfileRepositoryProvider);
            auto friends = ref.watch(friendRepositoryProvider);
            // Called after this build function has returned, so the lambda holds the container,
            // not ref, and reads the identity of that moment.
            ProviderContainer *container = &ref.container();
            auto controller = std::make_shared<ChatProfileFriendActionController>(userId, identity, std::move(profiles),
                std::move(friends), [container] { return container->read(sessionIdentityProvider); });
            const std::weak_ptr<ChatProfileFriendActionController> weak = controller;
            // Held weakly, so the hook does not keep the controller alive.
            ref.onDispose([weak] {
                if (const auto held = weak.lock())
                    held->dispose();
            });
            controller->start();
            return controller;
        });
