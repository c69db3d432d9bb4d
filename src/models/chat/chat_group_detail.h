#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// A chat group with the viewer's membership, as GET "/chat-groups/{id}" and the group writes return it.
// State and role fields are the server's strings, compared with fixed literals.
struct ChatGroupDetail final {
    qint64 id = 0;
    QString name;
    QString description;
    QString status = QStringLiteral("active");
    qint64 memberCount = 0;
    QString joinPolicy = QStringLiteral("open");
    QString pinnedNotice;
    std::optional<QString> providerGroupId; // the group's id in the chat service
    QString syncStatus = QStringLiteral("unknown");
    bool canEnterChat = false;
    QString role = QStringLiteral("member");
    QString membershipStatus = QStringLiteral("none");
    QString avatarUrl;
    qint64 memberLimit = 20;
    QString providerSyncStatus = QStringLiteral("pending");
    std::optional<Instant> muteUntil;
    qint64 version = 0; // sent back in If-Match
    std::optional<QString> dissolutionConfirmationToken;
    bool clientCreationPending = false;
    QString groupCode;
    std::optional<QString> groupHandle;
    bool searchByCodeEnabled = false;
    bool readReceiptsEnabled = true;

    // Never fails: a missing or ill-typed key gives the field's default.
    [[nodiscard]] static ChatGroupDetail fromJson(const Json &object);

    [[nodiscard]] bool isActive() const;
    [[nodiscard]] bool isJoined() const;
    [[nodiscard]] bool isPending() const;
    [[nodiscard]] bool canJoin() const;
    [[nodiscard]] bool canCancelOrLeave() const;
    [[nodiscard]] bool canManageMembers() const;
    // Muted strictly after `time`.
    [[nodiscard]] bool isViewerMutedAt(Instant time) const;
};
