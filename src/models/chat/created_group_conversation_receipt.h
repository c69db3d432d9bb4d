#pragma once

#include "utils/instant.h"

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Handed to a group conversation right after this user created the group: for a short while the new group is
// trusted without asking the service for its detail, which may not know it yet.
struct CreatedGroupConversationReceipt final {
    static constexpr qint64 kFreshSeconds = 120;

    QString userId;
    qint64 chatGroupId = 0;
    qint64 sessionGeneration = 0;
    QString providerGroupId;
    Instant createdAt; // UTC, when the receipt was made

    // Made at most 120 s before `now` (and not after it), for the same trimmed non-empty user, session generation,
    // group and trimmed non-empty chat service group id.
    [[nodiscard]] bool matches(qint64 generation, const QString &userId, qint64 groupId, const QString &imGroupId,
        Instant now) const;

    friend bool operator==(const CreatedGroupConversationReceipt &, const CreatedGroupConversationReceipt &) = default;
};

Q_DECLARE_METATYPE(CreatedGroupConversationReceipt)
