#pragma once

#include "api/im/friend_request_summary.h"
#include "models/common/cursor_page.h"
#include "providers/async_provider.h"

#include <QHash>
#include <QString>

// One later page of a friend-request list: the page after `cursor`, for `direction` "incoming" or "outgoing".
struct FriendRequestPageKey final {
    QString cursor;
    QString direction;

    friend bool operator==(const FriendRequestPageKey &, const FriendRequestPageKey &) = default;
};

[[nodiscard]] inline size_t qHash(const FriendRequestPageKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.cursor, key.direction);
}

// The first page of the requests the user received. Reloads when the account changes; a load that completed while
// it was still wanted also refreshes the message center's counts silently, so the badge follows what the list shows.
// Each build cancels its request ("page disposed") when it is disposed.
extern const AsyncProvider<CursorPage<FriendRequestSummary>> incomingFriendRequestsProvider;
// The first page of the requests the user sent; reloads when the account changes.
extern const AsyncProvider<CursorPage<FriendRequestSummary>> outgoingFriendRequestsProvider;
// The page after a cursor of either list; reloads when the account changes.
extern const AsyncProviderFamily<CursorPage<FriendRequestSummary>, FriendRequestPageKey> friendRequestPageProvider;
