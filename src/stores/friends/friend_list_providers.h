#pragma once

#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "providers/async_provider.h"

// The account's whole friend list, gathered page by page (at most 100 pages of 50). Reloads with the session
// identity, the termination barrier, the signed-in flag or the repository, and on invalidation (the sign-out
// invalidates it). Signed out or ending, it is the empty list without a request; a load that outlived its session
// yields the empty list instead of another account's friends. A failed page fails the load.
// It reads itself again on a relationship change and on the friend list's stale change (kFriendListKind).
extern const AsyncProvider<CursorPage<FriendSummary>> friendsProvider;
// The stale change (StaleChange) of the friend list: a screen pulled to refresh or retried, or the chat service
// reported events that may have ended a friendship.
inline const QString kFriendListKind = QStringLiteral("friend_list");

// The same list as the friends tab reads it (the display road of the friend repository). A page that fails after
// friends were gathered ends the list there: the load yields them with that page's cursor; a failure before any
// friend fails the load.
extern const AsyncProvider<CursorPage<FriendSummary>> offlineFriendsProvider;

// The number of pending incoming friend requests, for the badges: pages of 50 read to the end (at most 100). Reloads
// as the friend list does and on invalidation (the relationship actions, the request screens, the sign-out).
// Signed out, ending or outlived by its session, it is 0; a failed page fails the load.
extern const AsyncProvider<qint64> incomingFriendRequestCountProvider;
