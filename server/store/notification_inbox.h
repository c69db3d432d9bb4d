#pragma once

#include <QString>

#include <optional>

class Database;

// One notification for one user, as a feature hands it to the inbox.
struct NotificationDelivery final {
    qint64 userId = 0;
    // The broad category ("interaction", "comment", "like", "follow", "system") and the precise event
    // ("friend.request.created", "post.like.created" ...).
    QString type;
    QString eventType;
    QString title;
    QString summary;
    QString targetType;
    std::optional<qint64> targetId;
    qint64 actorId = 0;
    QString actorName;
    std::optional<qint64> contextPostId;
    std::optional<qint64> contextCommentId;
    std::optional<qint64> contextRootCommentId;
    std::optional<qint64> contextReplyToCommentId;
    qint64 createdAt = 0;
    bool read = false;
};

// The users' system notifications. Every family that produces one (a like, a comment, a follow, a friend request)
// delivers it here; the notification center reads it through the notifications family.
class NotificationInbox final {
public:
    explicit NotificationInbox(Database &db);

    // Safe to call from every family that delivers: the table is made once.
    void createSchema();
    // Stores the notification and answers its id; a notification to nobody (user 0) or from the user to
    // themselves is dropped (0).
    qint64 deliver(const NotificationDelivery &delivery);
    [[nodiscard]] qint64 unreadCount(qint64 userId) const;

private:
    Database &m_db;
};
