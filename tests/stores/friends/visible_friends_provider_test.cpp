/*
 * Checks when isVisibleFriend hides a friend, by giving one friend to it with different guard
 * snapshots, removals and ended peers.
 */
#include "stores/friends/visible_friends_provider.h"

#include "stores/messages/c2c_guard_snapshot.h"

#include <gtest/gtest.h>

namespace {

C2cGuardSnapshot visibleGuard(qint64 peerUserId, const QString &eventType, qint64 id)
{
    C2cGuardRecord record;
    record.event.id = id;
    record.event.peerUserId = peerUserId;
    record.event.eventType = eventType;
    return C2cGuardSnapshot(id, { record }, {});
}

TEST(VisibleFriendsTest, RemovedFriendsReturnOnlyAfterANewerReopeningAndEndedChatsStayHidden)
{
    FriendSummary friendSummary;
    friendSummary.userId = 7;
    // The spaces matter: the ended set in the last row holds the id without them, so the friend is
    // hidden only if the id is trimmed before the lookup.
    friendSummary.imUserId = QStringLiteral(" u_7 ");
    // Maps user 7 to 5, the mark a reopening has to pass. A reopening event with id 5 is not newer
    // and leaves the friend hidden, while id 6 brings the friend back.
    const QHash<qint64, qint64> removedAt5 { { 7, 5 } };
    struct Row {
        const char *name;
        C2cGuardSnapshot snapshot;
        QHash<qint64, qint64> removed;
        QSet<QString> ended;
        bool visible;
    };
    const Row rows[] = {
        { "an ordinary friend", {}, {}, {}, true },
        { "removed here", {}, removedAt5, {}, false },
        { "reopened before the removal", visibleGuard(7, QStringLiteral("relationship_reopened"), 5), removedAt5, {},
            false },
        { "reopened after the removal", visibleGuard(7, QStringLiteral("relationship_reopened"), 6), removedAt5, {},
            true },
        { "terminated", visibleGuard(7, QStringLiteral("terminated"), 9), {}, {}, false },
        { "among the ended peers", {}, {}, { QStringLiteral("u_7") }, false },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isVisibleFriend(friendSummary, row.snapshot, row.removed, row.ended), row.visible);
    }
}

} // namespace
