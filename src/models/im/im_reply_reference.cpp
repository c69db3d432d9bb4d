/*
 * Builds the quote of a reply from a message. Nothing is refused while building: an id that trims
 * to nothing gives a reference that isUsable rejects, so ask that before sending. The preview
 * keeps its full length.
 */
#include "models/im/im_reply_reference.h"

#include "models/im/im_message.h"
#include "utils/text.h"

ImReplyReference ImReplyReference::fromMessage(const ImMessage &message)
{
    ImReplyReference reference;
    reference.providerMessageId = Text::trim(message.id);
    reference.providerMessageSequence = message.sequence;
    reference.providerMessageRandom = message.random;
    reference.senderImUserId = message.senderId;
    reference.senderName = message.senderName;
    reference.messageKind = message.kind;
    reference.sentAt = message.sentAt;
    reference.preview = Text::trim(message.text);
    return reference;
}

bool ImReplyReference::isUsable() const
{
    return !providerMessageId.isEmpty() && !senderImUserId.isEmpty();
}
