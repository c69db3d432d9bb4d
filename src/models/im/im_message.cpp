/*
 * Derives changed copies of a chat message and answers whether it can still be recalled and how a
 * recalled one is labelled. The message itself is never altered, so a caller must use the returned
 * value. Recalling rebuilds the record from scratch, while the recall offer and the label only
 * read fields.
 */
#include "models/im/im_message.h"

#include "utils/text.h"

#include <algorithm>
#include <chrono>

ImMessage ImMessage::withPeerRead(std::optional<bool> read) const
{
    ImMessage copy = *this;
    copy.peerRead = read;
    return copy;
}

ImMessage ImMessage::asRecalled() const
{
    const bool alreadyRecalled = visibility == ImMessageVisibility::Recalled && text == kRecalledText && !image
        && !voice && !file && !replyTo && !share && mentions.isEmpty() && mentionedImUserIds.isEmpty();
    if (alreadyRecalled)
        return *this;

    // Starts from an empty record, so a field added to ImMessage later is dropped on recall unless
    // it is copied here.
    ImMessage recalled;
    recalled.id = id;
    recalled.conversationKey = conversationKey;
    recalled.senderId = senderId;
    recalled.sentAt = sentAt;
    recalled.isMine = isMine;
    recalled.kind = kind;
    recalled.senderName = senderName;
    recalled.senderAvatarUrl = senderAvatarUrl;
    recalled.sequence = sequence;
    recalled.random = random;
    // The capture notice stays because imMessageIdentity builds the merge key from it.
    recalled.captureNotice = captureNotice;
    recalled.deliveryState = deliveryState;
    recalled.text = kRecalledText;
    recalled.visibility = ImMessageVisibility::Recalled;
    return recalled;
}

bool ImMessage::isOrdinaryRecallableKind() const
{
    return kind == ImMessageKind::Text || kind == ImMessageKind::Image || kind == ImMessageKind::Voice
        || kind == ImMessageKind::File;
}

bool ImMessage::canOfferRecall(Instant now) const
{
    if (!isMine || deliveryState != ImMessageDeliveryState::Sent || visibility != ImMessageVisibility::Normal
        || !isOrdinaryRecallableKind() || Text::isBlank(id))
        return false;
    // A sentAt 5 s ahead of now gives an age of 0; an age of exactly 120 s still passes.
    const std::chrono::microseconds age = std::max(now - sentAt, std::chrono::microseconds::zero());
    return age <= std::chrono::seconds(kRecallWindowSeconds);
}

QString ImMessage::recalledLabel() const
{
    if (isMine)
        return QStringLiteral("你撤回了一条消息");
    // A name of only spaces trims to nothing and falls through to the generic label.
    const QString name = Text::trim(senderName.value_or(QString()));
    if (!name.isEmpty())
        return name + QStringLiteral(" 撤回了一条消息");
    return QStringLiteral("对方撤回了一条消息");
}
