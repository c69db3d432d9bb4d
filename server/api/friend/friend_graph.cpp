/*
 * Answers relationship questions from SQL tables and writes the changes to friendships and blocks.
 * A friendship is two mirrored rows, so a check or a list needs to look at one direction only, and
 * befriend and unfriend must write or delete both together. Those two also append guard events,
 * whose epoch is counted from the earlier "terminated" events of the pair. The permission checks
 * for chats and groups are built from the small lookups for friends, blocks and group membership.
 * Nothing is cached: each question goes to the database again.
 */
#include "api/friend/friend_graph.h"

#include "core/times.h"
#include "store/database.h"

FriendGraph::FriendGraph(Database &db)
    : m_db(db)
{
}

void FriendGraph::createSchema()
{
    // The composite primary keys are what INSERT OR IGNORE relies on to turn a repeated friendship
    // or block into a no-op. Guard ids come from AUTOINCREMENT, so they are never reused and the
    // (user_id, id) index can serve a user's events in the order they were written. The chat group
    // tables that inGroupWith reads are not created here and must exist before it is called.
    m_db.exec("CREATE TABLE IF NOT EXISTS friendships (user_id INTEGER NOT NULL, friend_id INTEGER NOT NULL,"
              " created_at INTEGER NOT NULL, PRIMARY KEY (user_id, friend_id));"
              "CREATE TABLE IF NOT EXISTS user_blocks (blocker_id INTEGER NOT NULL, blocked_id INTEGER NOT NULL,"
              " created_at INTEGER NOT NULL, PRIMARY KEY (blocker_id, blocked_id));"
              "CREATE TABLE IF NOT EXISTS friend_requests (id INTEGER PRIMARY KEY AUTOINCREMENT,"
              " requester_id INTEGER NOT NULL, receiver_id INTEGER NOT NULL, message TEXT NOT NULL DEFAULT '',"
              " status TEXT NOT NULL DEFAULT 'pending', created_at INTEGER NOT NULL, decided_at INTEGER);"
              "CREATE INDEX IF NOT EXISTS friend_requests_receiver ON friend_requests (receiver_id, status);"
              "CREATE TABLE IF NOT EXISTS c2c_guards (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
              " peer_id INTEGER NOT NULL, relation_epoch INTEGER NOT NULL, event_type TEXT NOT NULL,"
              " not_before INTEGER NOT NULL, created_at INTEGER NOT NULL);"
              "CREATE INDEX IF NOT EXISTS c2c_guards_user ON c2c_guards (user_id, id);"
              "CREATE TABLE IF NOT EXISTS c2c_preferences (user_id INTEGER NOT NULL, friend_id INTEGER NOT NULL,"
              " mute_notifications INTEGER NOT NULL DEFAULT 0, pinned_at INTEGER, remark TEXT,"
              " version INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (user_id, friend_id));");
}

// Looks at a's row only, which is enough as long as the two directions are written and deleted
// together.
bool FriendGraph::areFriends(qint64 a, qint64 b) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM friendships WHERE user_id = ? AND friend_id = ?", a, b) > 0;
}

bool FriendGraph::befriend(qint64 a, qint64 b, qint64 atMs)
{
    // Leaving early for existing friends also keeps a repeated call from adding another
    // "relationship_reopened" event. Blocks are not looked at here.
    if (a == b || areFriends(a, b))
        return false;
    m_db.transaction([&] {
        m_db.run("INSERT OR IGNORE INTO friendships (user_id, friend_id, created_at) VALUES (?, ?, ?)", a, b, atMs);
        m_db.run("INSERT OR IGNORE INTO friendships (user_id, friend_id, created_at) VALUES (?, ?, ?)", b, a, atMs);
        // Each past ending left one "terminated" row under a, so the count tells which friendship
        // this is. After one ending the reopened one gets epoch 2; a first friendship counts 0 and
        // writes no guard.
        const qint64 ended = m_db.scalar(0,
            "SELECT COUNT(*) FROM c2c_guards WHERE user_id = ? AND peer_id = ? AND event_type = 'terminated'", a, b);
        if (ended > 0)
            guard(a, b, ended + 1, QStringLiteral("relationship_reopened"), atMs);
    });
    return true;
}

bool FriendGraph::unfriend(qint64 a, qint64 b, qint64 atMs)
{
    if (!areFriends(a, b))
        return false;
    // The deletion and its guards commit together, so a friendship can't vanish without the event
    // that tells both sides.
    m_db.transaction([&] {
        m_db.run("DELETE FROM friendships WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)", a, b, b, a);
        // The epoch is the number of the friendship being ended: 1 for the first ending, 2 for the
        // second, which matches the epoch 2 its reopening was given. The count must be taken
        // before guard adds the new "terminated" row, or it would be one too high.
        const qint64 epoch = 1
            + m_db.scalar(0, "SELECT COUNT(*) FROM c2c_guards WHERE user_id = ? AND peer_id = ? AND event_type = 'terminated'",
                a, b);
        guard(a, b, epoch, QStringLiteral("terminated"), atMs);
    });
    return true;
}

void FriendGraph::guard(qint64 a, qint64 b, qint64 epoch, const QString &eventType, qint64 atMs)
{
    // Both rows carry the same epoch and time, so counting from either side of the pair gives the
    // same number.
    for (const auto &[user, peer] : {std::pair{a, b}, std::pair{b, a}})
        m_db.run("INSERT INTO c2c_guards (user_id, peer_id, relation_epoch, event_type, not_before, created_at)"
                 " VALUES (?, ?, ?, ?, ?, ?)",
            user, peer, epoch, eventType, atMs, atMs);
}

QList<qint64> FriendGraph::friendsOf(qint64 userId) const
{
    QList<qint64> ids;
    for (const SqlRow &row : m_db.rows("SELECT friend_id FROM friendships WHERE user_id = ? ORDER BY friend_id", userId))
        ids.append(row.integer(0));
    return ids;
}

bool FriendGraph::blocks(qint64 blocker, qint64 blocked) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM user_blocks WHERE blocker_id = ? AND blocked_id = ?", blocker, blocked) > 0;
}

bool FriendGraph::eitherBlocks(qint64 a, qint64 b) const
{
    return blocks(a, b) || blocks(b, a);
}

bool FriendGraph::block(qint64 blocker, qint64 blocked, qint64 atMs)
{
    // A repeated block is ignored and keeps its first created_at. changes() reports on the latest
    // statement, so it must be read before another one runs.
    m_db.run("INSERT OR IGNORE INTO user_blocks (blocker_id, blocked_id, created_at) VALUES (?, ?, ?)", blocker, blocked, atMs);
    return m_db.changes() > 0;
}

bool FriendGraph::unblock(qint64 blocker, qint64 blocked)
{
    m_db.run("DELETE FROM user_blocks WHERE blocker_id = ? AND blocked_id = ?", blocker, blocked);
    return m_db.changes() > 0;
}

bool FriendGraph::shareGroup(qint64 a, qint64 b) const
{
    return inGroupWith(a, b, false);
}

bool FriendGraph::managesGroupWith(qint64 manager, qint64 member) const
{
    return inGroupWith(manager, member, true);
}

// Joins the membership table to itself on the group. With aManages false the role test is switched
// off by ? = 0; with true, only a's role counts, never b's.
bool FriendGraph::inGroupWith(qint64 a, qint64 b, bool aManages) const
{
    return m_db.scalar(0,
               "SELECT COUNT(*) FROM chat_group_members a JOIN chat_group_members b ON a.group_id = b.group_id"
               " JOIN chat_groups g ON g.id = a.group_id WHERE a.user_id = ? AND b.user_id = ?"
               " AND (? = 0 OR a.role IN ('owner', 'admin'))"
               " AND a.status = 'active' AND b.status = 'active' AND g.status = 'active'",
               a, b, aManages)
        > 0;
}

QString FriendGraph::directChatRefusal(qint64 sender, qint64 peer) const
{
    if (sender == peer)
        return {};
    // Blocks are tested first, so a block wins over friendship and over a shared group.
    if (eitherBlocks(sender, peer))
        return QStringLiteral("blocked");
    if (!areFriends(sender, peer) && !shareGroup(sender, peer))
        return QStringLiteral("not_friend");
    return {};
}

bool FriendGraph::mayAddToGroup(qint64 inviter, qint64 invitee) const
{
    if (inviter == invitee)
        return true;
    // Merely sharing a group is not enough here, unlike in directChatRefusal: the inviter has to
    // be its owner or an admin.
    return !eitherBlocks(inviter, invitee) && (areFriends(inviter, invitee) || managesGroupWith(inviter, invitee));
}

qint64 FriendGraph::pendingRequest(qint64 from, qint64 to) const
{
    // Expiry is worked out at reading time, as the row may still say 'pending' after its seven
    // days. The comparison is strict, so a request exactly 604800000 ms old no longer counts. Ids
    // start at 1, which leaves 0 free to mean none.
    return m_db.scalar(0,
        "SELECT id FROM friend_requests WHERE requester_id = ? AND receiver_id = ? AND status = 'pending'"
        " AND created_at > ? ORDER BY id DESC LIMIT 1",
        from, to, times::nowMs() - kRequestLifetimeMs);
}

QString FriendGraph::relationship(qint64 viewer, qint64 user) const
{
    // The first match wins: friendship hides any pending request, and with requests in both
    // directions the viewer's own is reported.
    if (areFriends(viewer, user))
        return QStringLiteral("friend");
    if (pendingRequest(viewer, user) > 0)
        return QStringLiteral("outgoing_pending");
    if (pendingRequest(user, viewer) > 0)
        return QStringLiteral("incoming_pending");
    return QStringLiteral("none");
}
