/*
 * Checks the target id first, then demands a group id of at least 1 for every kind other than C2c.
 */
#include "models/share/chat_share_recipient.h"

#include "utils/text.h"

bool ChatShareRecipient::isValid() const
{
    if (Text::isBlank(key.targetId))
        return false;
    if (key.kind == ImConversationKind::C2c)
        return true;
    return groupId.has_value() && *groupId >= 1;
}
