#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One server event about a one-to-one relationship: "terminated" (history before notBefore goes away on this
// client) or "relationship_reopened". The message center persists guards in the toJson form.
struct C2cConversationGuard final {
    qint64 id = 0; // the paging cursor ("after_id") counts in these ids
    qint64 peerUserId = 0;
    QString peerImUserId;
    qint64 relationEpoch = 0;
    QString eventType;
    std::optional<Instant> notBefore;
    std::optional<Instant> createdAt;

    // Lenient: integers from numbers or decimal texts (0 otherwise), the chat id trimmed, the event type as sent;
    // a time is kept only when its text fixes the instant ("Z" or a numeric offset).
    [[nodiscard]] static C2cConversationGuard fromJson(const Json &object);
    // Exactly the seven keys, times as UTC ISO-8601 text or null.
    [[nodiscard]] Json toJson() const;

    [[nodiscard]] bool isRelationshipReopened() const;
    [[nodiscard]] bool isUsable() const;

    friend bool operator==(const C2cConversationGuard &, const C2cConversationGuard &) = default;
};

// One page of guard events, in the server's order.
struct C2cConversationGuardPage final {
    QList<C2cConversationGuard> items;
    std::optional<qint64> nextAfterId;
    bool hasMore = false;
};
