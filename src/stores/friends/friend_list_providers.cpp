/*
 * Gathers cursor-paged friend data into single results: two friend lists through gatherFriends(),
 * and a count of pending requests with a loop of its own. Both loops register what they depend on
 * before their first await, then fetch page after page, feeding each page's cursor into the next
 * request. Around the awaits they ask friendLoadEnded() whether the result still belongs to the
 * session they began with. The lists differ in the repository call and in what a failed page does
 * to the friends already gathered.
 */
#include "stores/friends/friend_list_providers.h"

#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_request_summary.h"
#include "platform/session/session_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "stores/friends/relationship_change.h"

#include <functional>
#include <memory>

namespace {

// Bounds the loops even if every page reports another one.
constexpr int kFriendListMaxPages = 100;

// Whether a load must stop: disposed, sign-out running, or another session.
bool friendLoadEnded(const Ref &ref, const std::shared_ptr<bool> &live, const SessionIdentity &identity)
{
    // The order matters: once the build is disposed, this returns before anything is read through
    // the ref.
    if (!*live || !ref.mounted())
        return true;
    return ref.read(sessionTerminationBarrierProvider) || ref.read(sessionIdentityProvider) != identity;
}

using FriendListPage = CursorPage<FriendSummary>;
using FriendPageFetch = std::function<QCoro::Task<FriendListPage>(FriendRepository &, std::optional<QString> cursor)>;

// The friend list page by page (at most 100 pages), for the session identity of the build. A stop for a session
// change yields the empty list. A failed page fails the load, unless keepGathered and friends were gathered: then the
// load yields them with the failed page's cursor, so the list can go on from there.
QCoro::Task<FriendListPage> gatherFriends(Ref ref, FriendPageFetch fetch, bool keepGathered)
{
    RelationshipChange::reloadOn(ref);
    const SessionIdentity identity = ref.watch(sessionIdentityProvider);
    const bool barrierRaised = ref.watch(sessionTerminationBarrierProvider);
    const bool signedIn
        = ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
    // The barrier and the signed-in flag are already watched here, so the empty result is replaced
    // by a new load when either changes.
    if (barrierRaised || !signedIn)
        co_return FriendListPage {};

    // The coroutine and the dispose callback share the flag, so a dispose during a suspended fetch
    // is noticed when the coroutine resumes.
    auto live = std::make_shared<bool>(true);
    ref.onDispose([live] { *live = false; });
    const std::shared_ptr<FriendRepository> repository = ref.watch(friendRepositoryProvider);

    FriendListPage gathered;
    std::optional<QString> cursor;
    for (int pages = 1;; ++pages) {
        if (friendLoadEnded(ref, live, identity))
            co_return FriendListPage {};
        FriendListPage page;
        try {
            // The cursor is passed as a copy, so it still names the requested page if the fetch
            // throws.
            page = co_await fetch(*repository, cursor);
        } catch (...) {
            // A load that has ended rethrows too, so friends gathered for an ended session aren't
            // handed out.
            if (!keepGathered || gathered.items.isEmpty() || friendLoadEnded(ref, live, identity))
                throw;
            // If pages 1 and 2 arrive and page 3 fails, the cursor is still the one page 2 gave,
            // so reading on from it asks for page 3 again and skips nothing.
            gathered.nextCursor = cursor;
            gathered.hasMore = cursor && !cursor->isEmpty();
            co_return gathered;
        }
        // Asked again after the await, since the session may have changed while the page was under
        // way; its friends must not be added then.
        if (friendLoadEnded(ref, live, identity))
            co_return FriendListPage {};
        gathered.items.append(page.items);
        cursor = page.nextCursor;
        // The flag alone isn't enough: without a cursor the next request would look like the first
        // one and fetch the first page again.
        const bool more = page.hasMore && cursor && !cursor->isEmpty();
        if (!more || pages >= kFriendListMaxPages)
            break;
    }
    // When the page limit ends the loop, the last cursor is kept, so the result still says that
    // more can be read. The flag follows from the cursor, not from the last page's own flag.
    gathered.nextCursor = cursor;
    gathered.hasMore = cursor && !cursor->isEmpty();
    co_return gathered;
}

} // namespace

const AsyncProvider<CursorPage<FriendSummary>> friendsProvider = AsyncProvider<CursorPage<FriendSummary>>::autoDispose(
    "friendsProvider", [](Ref ref) -> QCoro::Task<CursorPage<FriendSummary>> {
        // Must come before the ref is moved into gatherFriends() below.
        StaleChange::reloadOn(ref, kFriendListKind);
        return gatherFriends(
            std::move(ref),
            [](FriendRepository &repository, std::optional<QString> cursor) {
                return repository.fetchFriends(std::move(cursor), std::nullopt);
            },
            false);
    });

const AsyncProvider<CursorPage<FriendSummary>> offlineFriendsProvider
    = AsyncProvider<CursorPage<FriendSummary>>::autoDispose(
        "offlineFriendsProvider", [](Ref ref) -> QCoro::Task<CursorPage<FriendSummary>> {
            return gatherFriends(
                std::move(ref),
                [](FriendRepository &repository, std::optional<QString> cursor) {
                    return repository.fetchDisplayFriends(std::move(cursor));
                },
                true);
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
              // There is no catch here, so a failed page fails the whole count instead of giving a
              // partial one.
              auto fetching = repository->fetchFriendRequests(QStringLiteral("incoming"), cursor);
              const CursorPage<FriendRequestSummary> page = co_await std::move(fetching);
              if (friendLoadEnded(ref, live, identity))
                  co_return 0;
              // Each request's own state decides, so a page of 50 with 48 still pending adds 48.
              for (const FriendRequestSummary &request : page.items)
                  pending += request.isPending() ? 1 : 0;
              cursor = page.nextCursor;
              const bool more = page.hasMore && cursor && !cursor->isEmpty();
              // If the page limit ends the loop, the count covers just the pages read up to then.
              if (!more || pages >= kFriendListMaxPages)
                  break;
          }
          co_return pending;
      });
