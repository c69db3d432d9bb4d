#pragma once

#include <QString>
#include <QVariant>

// A change of one shared entity (a like, a follow, a block, an unread count), published by the store that
// owns the entity and applied in place by every store that shows it. Kinds and changes are short texts so a
// feature adds its own beside its store without touching a shared enum.
struct EntityChange final {
    QString kind; // what sort of entity: EntityChange::kPost, kUser, ...
    QString id; // the entity's id, as the server spells it
    QString what; // what changed: EntityChange::kLiked, kRemoved, ...
    QVariant payload; // the new value when the change carries one (a flag, a count, a record)

    static inline const QString kPost = QStringLiteral("post");
    static inline const QString kComment = QStringLiteral("comment");
    static inline const QString kUser = QStringLiteral("user");
    static inline const QString kGroup = QStringLiteral("group");
    static inline const QString kConversation = QStringLiteral("conversation");

    static inline const QString kUpdated = QStringLiteral("updated"); // payload: the new record
    static inline const QString kRemoved = QStringLiteral("removed"); // deleted or withdrawn
    static inline const QString kLiked = QStringLiteral("liked"); // payload: bool
    static inline const QString kFollowed = QStringLiteral("followed"); // payload: bool
    static inline const QString kBlocked = QStringLiteral("blocked"); // payload: bool
    static inline const QString kUnreadCount = QStringLiteral("unread_count"); // payload: integer

    [[nodiscard]] bool is(const QString &entityKind, const QString &change) const
    {
        return kind == entityKind && what == change;
    }
};
