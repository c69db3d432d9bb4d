/*
 * Derives the displayed friend list by filtering a source list against three watched values:
 * removal marks, guard records and ended peers. A change in one of them runs the provider again,
 * which filters the source's present value and then puts back its loading or error state. The
 * source is the offline list while the display cache is active, else the plain friend list.
 */
#include "stores/friends/visible_friends_provider.h"

#include "providers/notifier_provider.h"
#include "providers/ref.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/locally_removed_friends.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"

namespace {

CursorPage<FriendSummary> filterVisibleFriends(const CursorPage<FriendSummary> &source,
    const C2cGuardSnapshot &snapshot, const QHash<qint64, qint64> &removed, const QSet<QString> &endedPeers)
{
    // Copying the whole page first keeps its paging fields; only the items are rebuilt, so a page
    // can show fewer friends than were fetched.
    CursorPage<FriendSummary> page = source;
    page.items.clear();
    for (const FriendSummary &friendSummary : source.items) {
        if (isVisibleFriend(friendSummary, snapshot, removed, endedPeers))
            page.items.append(friendSummary);
    }
    return page;
}

} // namespace

bool isVisibleFriend(const FriendSummary &friendSummary, const C2cGuardSnapshot &snapshot,
    const QHash<qint64, qint64> &removed, const QSet<QString> &endedPeers)
{
    const std::optional<C2cGuardRecord> record = snapshot.recordFor(friendSummary.userId);
    if (record && record->event.eventType == QStringLiteral("terminated"))
        return false;
    // A blank id is not looked up, so it cannot hide the friend.
    const QString imUserId = friendSummary.imUserId.trimmed();
    if (!imUserId.isEmpty() && endedPeers.contains(imUserId))
        return false;
    const auto mark = removed.constFind(friendSummary.userId);
    if (mark == removed.constEnd())
        return true;
    // With a mark of 40, a reopened record with id 41 shows the friend again; id 40, or no record,
    // keeps it hidden.
    return record && record->event.isRelationshipReopened() && record->event.id > *mark;
}

const Provider<AsyncValue<CursorPage<FriendSummary>>> visibleFriendsProvider("visibleFriendsProvider", [](Ref &ref) {
    // With the display cache on, the tab reads its own road, read again whenever the whole list came in fresh.
    const bool displayCache = ref.read(primaryPageCacheProvider.notifier())->isActive();
    if (displayCache) {
        const Ref self = ref;
        ref.listen(friendsProvider, [self](const AsyncValue<CursorPage<FriendSummary>> &next) {
            // Loading and failed states are skipped, so only a settled list causes a new offline
            // read.
            if (self.mounted() && next.hasValue() && !next.isLoading() && !next.hasError())
                self.invalidate(offlineFriendsProvider);
        });
    }
    const AsyncValue<CursorPage<FriendSummary>> source
        = displayCache ? ref.watch(offlineFriendsProvider) : ref.watch(friendsProvider);
    const QHash<qint64, qint64> removed = ref.watch(locallyRemovedFriendsProvider);
    const C2cGuardSnapshot snapshot = ref.watch(c2cGuardSnapshotProvider);
    const QSet<QString> endedPeers = ref.watch(c2cTerminatedPeersProvider);
    // With nothing to filter, the loading or error state passes through unchanged.
    if (!source.hasValue())
        return source;
    const CursorPage<FriendSummary> filtered = filterVisibleFriends(source.value(), snapshot, removed, endedPeers);
    if (!source.isLoading() && !source.hasError())
        return AsyncValue<CursorPage<FriendSummary>>::data(filtered);
    const auto carried = AsyncValue<CursorPage<FriendSummary>>::data(filtered);
    if (source.hasError())
        return AsyncValue<CursorPage<FriendSummary>>::error(source.error(), source.errorMessage())
            .copyWithPrevious(carried);
    return AsyncValue<CursorPage<FriendSummary>>::loading(carried);
});
