#include "models/im/im_conversation_key.h"

#include "utils/text.h"

ImConversationKey ImConversationKey::c2c(const QString &peerImUserId)
{
    return { ImConversationKind::C2c, peerImUserId };
}

ImConversationKey ImConversationKey::group(const QString &groupId)
{
    return { ImConversationKind::Group, groupId };
}

QString ImConversationKey::value() const
{
    return ImEnums::name(kind) + QLatin1Char(':') + targetId;
}

bool ImConversationKey::isValid() const
{
    return !Text::isBlank(targetId);
}
