#pragma once

#include "providers/changes/entity_change.h"

#include <QString>
#include <QtGlobal>

// The change that says a post's comments changed away from its detail screen (a comment deleted or hidden from
// the creator's comment management): the post's comments and its detail, whose count they change, are read
// again. The id is the post's id. Published as `bus.publish(of(id))`.
struct PostCommentsChange final {
    static inline const QString kCommentsChanged = QStringLiteral("comments_changed");

    [[nodiscard]] static EntityChange of(qint64 postId)
    {
        return EntityChange { EntityChange::kPost, QString::number(postId), kCommentsChanged, {} };
    }
};
