/*
 * Builds the friend repository for the current session and ties its working life to that session.
 * A cancel token stops its requests at sign-out or disposal, and two closures let it ask, at the
 * moment of use, for the access token and for the session it still serves. Values watched here
 * rebuild the repository when they change; values read inside the closures do not.
 */
#include "api/im/friend_repository_providers.h"

#include "api/client/app_http_client.h"
#include "api/client/network_client_providers.h"
#include "api/im/friend_list_cache_providers.h"
#include "api/im/network_friend_repository.h"
#include "api/legal/legal_purpose_source.h"
#include "api/legal/legal_purpose_source_provider.h"
#include "platform/session/session_providers.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"

#include <QPointer>

namespace {

constexpr QStringView kFriendSignOutReason = u"正在退出登录";

} // namespace

const Provider<std::shared_ptr<FriendRepository>> friendRepositoryProvider(
    "friendRepositoryProvider", [](Ref &ref) -> std::shared_ptr<FriendRepository> {
        (void)ref.watch(friendListCacheLifecycleProvider);
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);

        // Shared with the closures below, which can outlive this build inside a repository that a
        // caller still holds.
        auto disposed = std::make_shared<bool>(false);
        CancelTokenPtr cancelToken = CancelToken::create();
        // A repository built while the barrier is already up starts out cancelled, without waiting
        // for another change of the barrier.
        if (barrierRaised)
            cancelToken->cancel(kFriendSignOutReason.toString());
        ref.listen(sessionTerminationBarrierProvider, [cancelToken](const bool &raised) {
            if (raised)
                cancelToken->cancel(kFriendSignOutReason.toString());
        });
        ref.onDispose([disposed, cancelToken] {
            *disposed = true;
            cancelToken->cancel(QStringLiteral("登录会话已结束"));
        });

        const Ref self = ref;
        FriendRepositoryDependencies dependencies;
        dependencies.client = ref.watch(networkClientProvider);
        dependencies.httpClient = ref.watch(appHttpClientProvider);
        dependencies.cache = ref.watch(friendListCacheStoreProvider);
        dependencies.cancelToken = cancelToken;
        dependencies.contactLegal = ref.watch(legalPurposeSourceProvider);
        dependencies.accessToken = [self, disposed]() -> std::optional<QString> {
            if (*disposed || !self.mounted())
                return std::nullopt;
            // Read at each call, so a token renewed under the same identity is picked up by the
            // existing repository.
            return self.read(sessionStoreProvider).accessToken;
        };
        // Yields the identity captured at build time or none, never a newer one: if A asked and B
        // has signed in when the page arrives, the answer is none, and the page can be told apart
        // as stale.
        dependencies.scope = [self, disposed, identity]() -> std::optional<SessionIdentity> {
            if (*disposed || !self.mounted())
                return std::nullopt;
            if (self.read(sessionIdentityProvider) != identity || self.read(sessionTerminationBarrierProvider))
                return std::nullopt;
            if (!self.read(sessionStoreProvider).isAuthenticated())
                return std::nullopt;
            return identity;
        };
        return std::make_shared<NetworkFriendRepository>(std::move(dependencies));
    });
