#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// A new invite code. The code is shown only by the answer that delivers it ("initial").
struct ChatGroupInviteCode final {
    QString inviteCode;
    std::optional<Instant> expiresAt;
    QString codeDelivery = QStringLiteral("not_recoverable");

    [[nodiscard]] static ChatGroupInviteCode fromJson(const Json &object);

    [[nodiscard]] bool canDisplay() const { return codeDelivery == u"initial" && !inviteCode.isEmpty(); }
};
