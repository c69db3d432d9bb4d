#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// An invitation to a group, incoming or outgoing. Older answers describe it as a join application
// ("application_id" absent means an invitation of the older kind).
struct ChatGroupInvitationSummary final {
    qint64 id = 0;
    qint64 chatGroupId = 0;
    QString groupName = QStringLiteral("群聊邀请");
    QString counterpartNickname = QStringLiteral("CoBo 用户");
    QString counterpartAvatarUrl;
    QString status = QStringLiteral("pending");
    std::optional<Instant> createdAt;
    qint64 inviterUserId = 0;
    qint64 inviteeUserId = 0;
    bool isLegacy = true;

    // Each field takes the first of its keys that is present and not null; an empty text wins.
    [[nodiscard]] static ChatGroupInvitationSummary fromJson(const Json &object);

    [[nodiscard]] bool isPending() const { return status == u"pending"; }
    [[nodiscard]] bool canCancelLegacy() const { return isLegacy && isPending(); }
};
