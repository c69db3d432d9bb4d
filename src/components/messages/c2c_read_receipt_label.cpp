/*
 * Decides whether one message shows a read mark, and supplies the mark's text and key, without
 * keeping any state.
 */
#include "components/messages/c2c_read_receipt_label.h"

#include "models/im/im_message.h"

C2cReadReceiptLabel::Status C2cReadReceiptLabel::status(
    const ImMessage &message, const std::optional<Instant> &peerReadTime)
{
    if (!message.isMine || message.conversationKey.kind != ImConversationKind::C2c
        || message.deliveryState != ImMessageDeliveryState::Sent || message.visibility != ImMessageVisibility::Normal
        || !message.isOrdinaryRecallableKind())
        return Status::None;
    // The message's own mark settles it first. The peer's read time can still turn an explicit
    // "unread" into read, and a read time equal to the send time counts.
    if (message.peerRead == true)
        return Status::Read;
    // A time at or before the epoch cannot be compared with a read time.
    const bool readByPeer = peerReadTime && message.sentAt.micros() >= 1000 && message.sentAt <= *peerReadTime;
    if (readByPeer)
        return Status::Read;
    // With the mark unset and no usable read time nothing is known, so no label appears rather
    // than "未读".
    return message.peerRead == false ? Status::Unread : Status::None;
}

QString C2cReadReceiptLabel::text(Status status)
{
    switch (status) {
    case Status::Read:
        return QStringLiteral("已读");
    case Status::Unread:
        return QStringLiteral("未读");
    case Status::None:
        break;
    }
    return {};
}

QString C2cReadReceiptLabel::key(const ImMessage &message)
{
    return QStringLiteral("message_read_") + message.id;
}
