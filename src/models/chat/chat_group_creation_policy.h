#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The server's limits on creating a group; the group sizes count the creator.
struct ChatGroupCreationPolicy final {
    qint64 minMemberCount = 3;
    qint64 maxMemberCount = 100;
    QString groupType = QStringLiteral("Public"); // the chat service group type to create
    bool isFallback = true;
    std::optional<qint64> maxInviteesPerCommand;
    std::optional<bool> canCreate;

    // The built-in policy: 3 to 100 members, "Public".
    [[nodiscard]] static ChatGroupCreationPolicy fallback() { return {}; }
    // The fallback for an empty or inconsistent answer (below 3, above 6000, or invitee limits that do not fit).
    [[nodiscard]] static ChatGroupCreationPolicy fromJson(const Json &value);

    [[nodiscard]] bool acceptsInviteeCount(qint64 count) const;

    friend bool operator==(const ChatGroupCreationPolicy &, const ChatGroupCreationPolicy &) = default;
};
