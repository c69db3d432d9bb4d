#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// A person found by search, recommendation or contact match. relationshipState is "none", "friend",
// "outgoing_pending" or "incoming_pending" (or another text the server adds).
struct FriendCandidate final {
    qint64 id = 0;
    QString nickname;
    QString coboId;
    QString publicUserCode;
    QString avatarUrl;
    bool isFriend = false;
    bool isBlocked = false;
    QString relationshipState;
    std::optional<qint64> pendingRequestId;
    std::optional<Instant> pendingExpiresAt;
    QString recommendationType;
    QString recommendationLabel;
    std::optional<QString> clientRef; // only in contact-match answers

    [[nodiscard]] static FriendCandidate fromJson(const Json &object);
    [[nodiscard]] QString platformId() const;
    // A copy in the new state; "friend" also makes isFriend true.
    [[nodiscard]] FriendCandidate withRelationshipState(const QString &state) const;

    friend bool operator==(const FriendCandidate &, const FriendCandidate &) = default;
};
