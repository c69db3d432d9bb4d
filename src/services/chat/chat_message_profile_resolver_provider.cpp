/*
 * Wires a resolver to the session identity it was built for. The identity and the repositories are
 * watched, so they belong to the build, while the two callbacks read the container at the moment
 * they are called. They therefore see the present session and friend list without causing a
 * rebuild when the friends change.
 */
#include "services/chat/chat_message_profile_resolver_provider.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_companion_repository_providers.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_message_profile_resolver.h"
#include "stores/friends/friend_list_providers.h"

namespace {

// Text that is not a whole decimal number gives none: " 42 " becomes 42, "u42" becomes none. Zero
// and negative numbers pass here and are turned down by the resolver.
std::optional<qint64> numericResolverUserId(const std::optional<QString> &userId)
{
    if (!userId)
        return std::nullopt;
    bool ok = false;
    const qint64 value = userId->trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

const Provider<std::shared_ptr<ChatMessageProfileResolver>> chatMessageProfileResolverProvider(
    "chatMessageProfileResolverProvider", [](Ref &ref) {
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        ChatMessageProfileResolver::Dependencies dependencies;
        dependencies.friendRepository = ref.watch(friendRepositoryProvider);
        dependencies.chatGroupRepository = ref.watch(chatGroupRepositoryProvider);
        dependencies.mentionRepository = ref.watch(chatGroupMentionRepositoryProvider);
        dependencies.currentUserId = numericResolverUserId(identity.userId);

        // The flag is shared because the callbacks live in the resolver, which a running lookup
        // may hold beyond this provider's disposal. They test it before they touch the raw
        // container pointer.
        auto disposed = std::make_shared<bool>(false);
        ref.onDispose([disposed] { *disposed = true; });
        ProviderContainer *container = &ref.container();
        dependencies.isActive = [container, disposed, identity] {
            // Comparing with the identity captured at build time also catches a session that has
            // changed before this resolver was replaced.
            if (*disposed || !(container->read(sessionIdentityProvider) == identity))
                return false;
            return container->read(sessionStoreProvider).isAuthenticated();
        };
        dependencies.cachedFriends = [container, disposed]() -> QList<FriendSummary> {
            // exists() comes first so that read() does not create the friend list, and with it a
            // load, just for this lookup.
            if (*disposed || !container->exists(friendsProvider))
                return {};
            const auto friends = container->read(friendsProvider);
            // A list still loading or failed has no value and counts as empty, so the resolver
            // goes on to its other sources.
            return friends.hasValue() ? friends.value().items : QList<FriendSummary>();
        };
        return std::make_shared<ChatMessageProfileResolver>(std::move(dependencies));
    });
