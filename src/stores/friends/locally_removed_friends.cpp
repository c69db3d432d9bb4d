/*
 * Each removal edits a copy of the published map and publishes that copy whole; ids below 1 are
 * ignored.
 */
#include "stores/friends/locally_removed_friends.h"

#include "platform/session/session_providers.h"

void LocallyRemovedFriends::markRemoved(qint64 friendUserId, qint64 guardMark)
{
    if (friendUserId <= 0)
        return;
    QHash<qint64, qint64> next = state();
    // A friend removed again gets the later mark.
    next.insert(friendUserId, guardMark);
    setState(std::move(next));
}

const NotifierProvider<LocallyRemovedFriends> locallyRemovedFriendsProvider(
    "locallyRemovedFriendsProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<LocallyRemovedFriends>();
    });
