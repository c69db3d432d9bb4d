#pragma once

#include "api/im/friend_summary.h"
#include "models/common/cursor_page.h"
#include "providers/async_value.h"
#include "providers/provider.h"

#include <QHash>
#include <QSet>
#include <QString>

class C2cGuardSnapshot;

// The friend list to display: the account's friends without those removed on this device (until a newer
// "relationship_reopened" guard event) and without partners whose one-to-one chat ended. Follows the friend list's
// state: while it reloads or after it failed, the filtered earlier list is carried along.
extern const Provider<AsyncValue<CursorPage<FriendSummary>>> visibleFriendsProvider;

// Whether the friend shows, given the removals and the ended chats.
[[nodiscard]] bool isVisibleFriend(const FriendSummary &friendSummary, const C2cGuardSnapshot &snapshot,
    const QHash<qint64, qint64> &removed, const QSet<QString> &endedPeers);
