/*
 * Loads friend requests page by page for the signed-in account. The two first-page providers ask
 * for a direction without a cursor and also reload on relationship changes; the family fetches the
 * page after a given cursor. Each build watches the session identity and ties its request to a
 * cancel token that its own disposal cancels. The incoming page additionally sets off a refresh of
 * the message center's counts once it has arrived.
 */
#include "viewmodels/friends/friend_request_providers.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "async/cancel_token.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "stores/friends/relationship_change.h"
#include "viewmodels/messages/message_center_summary_controller.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <memory>

namespace {

using FriendRequestPage = CursorPage<FriendRequestSummary>;

// A token of this build, cancelled when the build goes away (invalidation, account change, nobody watching).
CancelTokenPtr friendRequestBuildToken(Ref &ref)
{
    CancelTokenPtr token = CancelToken::create();
    ref.onDispose([token] { token->cancel(QStringLiteral("page disposed")); });
    return token;
}

} // namespace

const AsyncProvider<FriendRequestPage> incomingFriendRequestsProvider = AsyncProvider<FriendRequestPage>::autoDispose(
    "incomingFriendRequestsProvider", [](Ref ref) -> QCoro::Task<FriendRequestPage> {
        // Hooked up before the first co_await, so a relationship change during the fetch is also
        // noticed.
        RelationshipChange::reloadOn(ref);
        (void)ref.watch(sessionIdentityProvider);
        const CancelTokenPtr token = friendRequestBuildToken(ref);
        // Read before the request: the refresh goes to the controller of the session that asked.
        const std::shared_ptr<MessageCenterSummaryController> summary
            = ref.read(messageCenterSummaryProvider.notifier());
        const std::shared_ptr<FriendRepository> repository = ref.read(friendRepositoryProvider);
        auto fetching = repository->fetchFriendRequests(QStringLiteral("incoming"), std::nullopt, token);
        FriendRequestPage page = co_await std::move(fetching);
        // A build disposed during the fetch skips the refresh, since its page is no longer wanted.
        if (!token->isCancelled() && summary) {
            auto refreshing = summary->refreshSilently();
            // Not awaited: the page is returned without waiting for the counts, and their outcome
            // does not affect it.
            fireAndForget(std::move(refreshing));
        }
        co_return page;
    });

const AsyncProvider<FriendRequestPage> outgoingFriendRequestsProvider = AsyncProvider<FriendRequestPage>::autoDispose(
    "outgoingFriendRequestsProvider", [](Ref ref) -> QCoro::Task<FriendRequestPage> {
        RelationshipChange::reloadOn(ref);
        (void)ref.watch(sessionIdentityProvider);
        const CancelTokenPtr token = friendRequestBuildToken(ref);
        const std::shared_ptr<FriendRepository> repository = ref.read(friendRepositoryProvider);
        auto fetching = repository->fetchFriendRequests(QStringLiteral("outgoing"), std::nullopt, token);
        co_return co_await std::move(fetching);
    });

// Entries are told apart by cursor and direction together, so the same cursor text in "incoming"
// and "outgoing" gives two separate pages.
const AsyncProviderFamily<FriendRequestPage, FriendRequestPageKey> friendRequestPageProvider
    = AsyncProviderFamily<FriendRequestPage, FriendRequestPageKey>::autoDispose(
        "friendRequestPageProvider", [](Ref ref, FriendRequestPageKey key) -> QCoro::Task<FriendRequestPage> {
            (void)ref.watch(sessionIdentityProvider);
            const CancelTokenPtr token = friendRequestBuildToken(ref);
            const std::shared_ptr<FriendRepository> repository = ref.read(friendRepositoryProvider);
            // The key is a by-value parameter, so it lives in the coroutine frame.
            auto fetching = repository->fetchFriendRequests(key.direction, key.cursor, token);
            co_return co_await std::move(fetching);
        });
