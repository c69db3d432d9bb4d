/*
 * Writes notifications to a table and counts the unread ones of a user. The constructor does not
 * create the table, so createSchema has to run before deliver or unreadCount. A notification is
 * unread as long as its read_at is NULL.
 */
#include "store/notification_inbox.h"

#include "core/times.h"
#include "store/database.h"

NotificationInbox::NotificationInbox(Database &db)
    : m_db(db)
{
}

void NotificationInbox::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS notifications (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL,"
              " type TEXT NOT NULL, event_type TEXT NOT NULL DEFAULT '', title TEXT NOT NULL, summary TEXT NOT NULL DEFAULT '',"
              " target_type TEXT NOT NULL DEFAULT '', target_id INTEGER, actor_id INTEGER NOT NULL DEFAULT 0,"
              " actor_name TEXT NOT NULL DEFAULT '', context_post_id INTEGER, context_comment_id INTEGER,"
              " context_root_comment_id INTEGER, context_reply_to_comment_id INTEGER, created_at INTEGER NOT NULL,"
              " read_at INTEGER);"
              "CREATE INDEX IF NOT EXISTS notifications_user ON notifications (user_id, id);");
}

qint64 NotificationInbox::deliver(const NotificationDelivery &delivery)
{
    // Nothing is stored without a recipient or when users would be notified of their own action.
    // The 0 cannot be confused with a stored id, since AUTOINCREMENT ids start at 1.
    if (delivery.userId <= 0 || delivery.userId == delivery.actorId)
        return 0;
    const qint64 at = delivery.createdAt > 0 ? delivery.createdAt : times::nowMs();
    // A delivery already marked read gets its creation time as read_at, so unreadCount leaves it
    // out from the start.
    m_db.run("INSERT INTO notifications (user_id, type, event_type, title, summary, target_type, target_id, actor_id,"
             " actor_name, context_post_id, context_comment_id, context_root_comment_id, context_reply_to_comment_id,"
             " created_at, read_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        delivery.userId, delivery.type, delivery.eventType, delivery.title, delivery.summary, delivery.targetType,
        delivery.targetId, delivery.actorId, delivery.actorName, delivery.contextPostId, delivery.contextCommentId,
        delivery.contextRootCommentId, delivery.contextReplyToCommentId, at,
        delivery.read ? std::optional<qint64>(at) : std::nullopt);
    // The id is the connection's latest insert, so no other insert may come between.
    return m_db.lastInsertId();
}

qint64 NotificationInbox::unreadCount(qint64 userId) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM notifications WHERE user_id = ? AND read_at IS NULL", userId);
}
