#include "stores/friends/friend_list_providers.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_request_summary.h"
#include "platform/session/session_providers.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/friends/relationship_change.h"

#include <memory>

namespace {

constexpr int kFriendListMaxPages = 100;

// Whether a load must stop: disposed, sign-out running, or another session.
bool friendLoadEnded(const Ref &ref, const std::shared_ptr<bool> &live, const SessionIdentity &identity)
{
    if (!*live || !ref.mounted())
        return true;
    return ref.read(sessionTerminationBarrierProvider) || ref.read(sessionIdentityProvider) != identity;
}

} // namespace

const AsyncProvider<CursorPage<FriendSummary>> friendsProvider = AsyncProvider<CursorPage<FriendSummary>>::autoDispose(
    "friendsProvider", [](Ref ref) -> QCoro::Task<CursorPage<FriendSummary>> {
        RelationshipChange::reloadOn(ref);
        const SessionIdentity identity = ref.watch(sessionIdentityProvider);
        const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);
        const bool signedIn = ref.watch(
            select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
        if (barrierRaised || !signedIn)
            co_return CursorPage<FriendSummary> {};

        auto live = std::make_shared<bool>(true);
        ref.onDispose([live] { *live = false; });
        const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);

        CursorPage<FriendSummary> gathered;
        std::optional<QString> cursor;
        for (int pages = 1;; ++pages) {
            if (friendLoadEnded(ref, live, identity))
                co_return CursorPage<FriendSummary> {};
            auto fetching = repository->fetchFriends(cursor, std::nullopt);
            const CursorPage<FriendSummary> page = co_await std::move(fetching);
            if (friendLoadEnded(ref, live, identity))
                co_return CursorPage<FriendSummary> {};
            gathered.items.append(page.items);
            cursor = page.nextCursor;
            const bool more = page.hasMore && cursor && !cursor->isEmpty();
            if (!more || pages >= kFriendListMaxPages)
                break;
        }
        gathered.nextCursor = cursor;
        gathered.hasMore = cursor && !cursor->isEmpty();
        co_return gathered;
    });

const AsyncProvider<qint64> incomingFriendRequestCountProvider
    = AsyncProvider<qint64>::autoDispose("incomingFriendRequestCountProvider", [](Ref ref) -> QCoro::Task<qint64> {
          RelationshipChange::reloadOn(ref);
          const SessionIdentity identity = ref.watch(sessionIdentityProvider);
          const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);
          const bool signedIn = ref.watch(
              select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
          if (barrierRaised || !signedIn)
              co_return 0;

          auto live = std::make_shared<bool>(true);
          ref.onDispose([live] { *live = false; });
          const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);

          qint64 pending = 0;
          std::optional<QString> cursor;
          for (int pages = 1;; ++pages) {
              if (friendLoadEnded(ref, live, identity))
                  co_return 0;
              auto fetching = repository->fetchFriendRequests(QStringLiteral("incoming"), cursor);
              const CursorPage<FriendRequestSummary> page = co_await std::move(fetching);
              if (friendLoadEnded(ref, live, identity))
                  co_return 0;
              for (const FriendRequestSummary &request : page.items)
                  pending += request.isPending() ? 1 : 0;
              cursor = page.nextCursor;
              const bool more = page.hasMore && cursor && !cursor->isEmpty();
              if (!more || pages >= kFriendListMaxPages)
                  break;
          }
          co_return pending;
      });
