/*
 * Reads a new invite code with its expiry and delivery state.
 */
#include "models/chat/chat_group_invite_code.h"

#include "utils/json_read.h"

ChatGroupInviteCode ChatGroupInviteCode::fromJson(const Json &object)
{
    ChatGroupInviteCode code;
    code.inviteCode = JsonRead::lenientText(object, "invite_code");
    code.expiresAt = JsonRead::lenientInstant(object, "expires_at");
    // When the answer names no delivery, holding a code is enough for canDisplay() to allow it.
    const QString fallback = code.inviteCode.isEmpty() ? QStringLiteral("not_recoverable") : QStringLiteral("initial");
    code.codeDelivery = JsonRead::lenientText(object, "code_delivery", fallback);
    return code;
}
