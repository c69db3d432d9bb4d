#pragma once

#include "api/creator/creator_summary.h"
#include "stores/creator/creator_follow_event.h"

#include <QHash>

// What the hall of fame lays over the creators it fetched: the optimistic count and relation of every creator
// whose follow write runs, and the latest follow event of each creator that arrived from elsewhere. A page
// fetched while a write ran shows the write's count; one fetched before an event shows the event.
class HallFollowOverlay final {
public:
    // A write for the creator starts: its optimistic count and relation cover every page until it ends.
    void startWrite(qint64 creatorId, qint64 count, bool following);
    void endWrite(qint64 creatorId);
    void remember(const CreatorFollowEvent &event);
    // The session or the query ended: nothing is laid over any more.
    void clear();

    // The creator as fetched when the follow coordinator stood at fetchRevision, with what was laid over it.
    [[nodiscard]] CreatorSummary overlaid(const CreatorSummary &creator, qint64 fetchRevision) const;

    // Moved by one unless it already shows `isFollowing`; kept within 0 and 2^31.
    [[nodiscard]] static qint64 changedFollowerCount(const CreatorSummary &creator, bool isFollowing);

private:
    struct Write final {
        qint64 count = 0;
        bool following = false;
    };

    QHash<qint64, Write> m_writes;
    QHash<qint64, CreatorFollowEvent> m_events;
};
