#pragma once

#include "models/chat/chat_group_detail.h"
#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The server's answer to a creation request (and to its recovery): whether and how the client may now create the
// chat service group of the new group. Never fails to decode.
struct ChatGroupCreateAuthorization final {
    qint64 id = 0;
    std::optional<ChatGroupDetail> group; // the same object as a detail, when it carries "name"
    QString creationStatus;
    QString providerGroupId;
    QString providerGroupType;
    QString providerGroupName;
    QStringList initialMemberImUserIds; // trimmed, non-empty, first occurrence kept
    QString creationGrant;
    QString codeDelivery;
    std::optional<Instant> creationExpiresAt; // UTC

    [[nodiscard]] static ChatGroupCreateAuthorization fromJson(const Json &object);

    [[nodiscard]] bool isAccountProvisioning() const;
    [[nodiscard]] bool isClientCreateInProgress() const;
    [[nodiscard]] bool isClientCreateCompleted() const;
    [[nodiscard]] bool isClientCreateAuthorized() const;
    [[nodiscard]] bool isCreationAuthorizationExpiredAt(Instant now) const;
    [[nodiscard]] bool needsAuthorizationRecoveryAt(Instant now) const;
    [[nodiscard]] bool canCreateWithSdkAt(Instant now) const;
};
