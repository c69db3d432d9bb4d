#include "models/chat/chat_group_invite_code.h"

#include "models/chat/chat_group_json.h"

ChatGroupInviteCode ChatGroupInviteCode::fromJson(const Json &object)
{
    ChatGroupInviteCode code;
    code.inviteCode = ChatGroupJson::text(object, "invite_code");
    code.expiresAt = ChatGroupJson::time(object, "expires_at");
    const QString fallback = code.inviteCode.isEmpty() ? QStringLiteral("not_recoverable") : QStringLiteral("initial");
    code.codeDelivery = ChatGroupJson::text(object, "code_delivery", fallback);
    return code;
}
