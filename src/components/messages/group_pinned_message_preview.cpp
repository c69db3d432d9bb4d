/*
 * Picks a pin's display text by first match: its stored preview, a label for an image, voice or
 * file message, or a general label, so it is never empty.
 */
#include "components/messages/group_pinned_message_preview.h"

#include "models/chat/group_message_pin_state.h"

QString pinnedMessagePreview(const GroupPinnedMessage &pin)
{
    if (!pin.previewText.isEmpty())
        return pin.previewText;
    if (pin.messageKind == QStringLiteral("image"))
        return QStringLiteral("[图片]");
    if (pin.messageKind == QStringLiteral("voice"))
        return QStringLiteral("[语音]");
    if (pin.messageKind == QStringLiteral("file"))
        return QStringLiteral("[文件]");
    return QStringLiteral("[消息]");
}
