#pragma once

#include <QList>
#include <QString>

class Database;

// Who is whose friend, who blocked whom, and the friend requests between users: the one place the friend,
// profile and chat families ask about a relationship.
class FriendGraph final {
public:
    explicit FriendGraph(Database &db);

    // A friend request waits this long for an answer, then counts as expired.
    static constexpr qint64 kRequestLifetimeMs = 7LL * 24 * 3600 * 1000;

    void createSchema();

    [[nodiscard]] bool areFriends(qint64 a, qint64 b) const;
    // Both directions in one step; false when they already were friends. A friendship that ended before is
    // reopened: both sides get a "relationship_reopened" conversation guard.
    bool befriend(qint64 a, qint64 b, qint64 atMs);
    // False when they were no friends. Both sides get a "terminated" conversation guard: their direct chat's
    // history before now is to go.
    bool unfriend(qint64 a, qint64 b, qint64 atMs);
    [[nodiscard]] QList<qint64> friendsOf(qint64 userId) const;

    // Whether blocker blocked blocked; either way round with eitherBlocks.
    [[nodiscard]] bool blocks(qint64 blocker, qint64 blocked) const;
    [[nodiscard]] bool eitherBlocks(qint64 a, qint64 b) const;
    bool block(qint64 blocker, qint64 blocked, qint64 atMs);
    bool unblock(qint64 blocker, qint64 blocked);

    // Whether both are active members of one active chat group; whether the member is in one that the manager
    // owns or administers.
    [[nodiscard]] bool shareGroup(qint64 a, qint64 b) const;
    [[nodiscard]] bool managesGroupWith(qint64 manager, qint64 member) const;
    // Why sender may not write to peer directly: "blocked" (either blocked the other), "not_friend" (neither
    // friends nor in a group together), or empty when they may. The REST send check and the chat service ask it.
    [[nodiscard]] QString directChatRefusal(qint64 sender, qint64 peer) const;
    // Whether inviter may put invitee into a new group without asking: neither blocked the other, and the invitee
    // is a friend or a member of a group the inviter manages (whom group creation offers).
    [[nodiscard]] bool mayAddToGroup(qint64 inviter, qint64 invitee) const;

    // The pending request from one user to another that has not expired, or 0.
    [[nodiscard]] qint64 pendingRequest(qint64 from, qint64 to) const;
    // How viewer stands to user: "friend", "outgoing_pending", "incoming_pending" or "none".
    [[nodiscard]] QString relationship(qint64 viewer, qint64 user) const;

private:
    // Whether both are active members of one active group (one that a owns or administers when aManages).
    [[nodiscard]] bool inGroupWith(qint64 a, qint64 b, bool aManages) const;
    // One guard event for each side of the pair.
    void guard(qint64 a, qint64 b, qint64 epoch, const QString &eventType, qint64 atMs);

    Database &m_db;
};
