/*
 * Builds the message reference that goes with a report and writes it as JSON. fromMessage settles
 * the content type first, since that decides whether there is a snapshot at all, then copies the
 * ids, takes the text or picture address and hashes it. toJson writes the stored hash without
 * computing it again, so the hash must be taken after the id, type and content are final.
 */
#include "api/report/im_message_report_snapshot.h"

#include "models/im/im_message.h"
#include "platform/crypto/crypto.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// Gives the content type a report uses for a message kind; voice goes out as "audio". A kind added
// to the enum falls to the default and stays unreportable until it gets a case here.
std::optional<QString> reportContentType(ImMessageKind kind)
{
    switch (kind) {
    case ImMessageKind::Text:
        return QStringLiteral("text");
    case ImMessageKind::Image:
        return QStringLiteral("image");
    case ImMessageKind::Voice:
        return QStringLiteral("audio");
    default:
        return std::nullopt;
    }
}

// The picture's address as the report may carry it: trimmed, and only over HTTPS.
std::optional<QString> reportImageUrl(const ImMessage &message)
{
    if (message.kind != ImMessageKind::Image || !message.image)
        return std::nullopt;
    const QString url = Text::trim(message.image->previewUrl());
    if (url.isEmpty() || !url.startsWith(QLatin1String("https://")))
        return std::nullopt;
    return url;
}

std::optional<QString> nonBlankTrimmed(const QString &text)
{
    QString trimmed = Text::trim(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

std::optional<ImMessageReportSnapshot> ImMessageReportSnapshot::fromMessage(const ImMessage &message)
{
    const std::optional<QString> contentType = reportContentType(message.kind);
    if (!contentType)
        return std::nullopt;
    ImMessageReportSnapshot snapshot;
    snapshot.providerMessageId = Text::trim(message.id);
    snapshot.conversationKey = message.conversationKey.value();
    // Only group messages carry a group id and a sequence; for a one-to-one chat both stay empty
    // and toJson omits their keys.
    if (message.conversationKey.kind == ImConversationKind::Group) {
        snapshot.providerGroupId = message.conversationKey.targetId;
        snapshot.providerMessageSequence = message.sequence;
    }
    snapshot.senderImUserId = Text::trim(message.senderId);
    snapshot.contentType = *contentType;
    snapshot.sentAt = message.sentAt;
    if (message.kind == ImMessageKind::Text)
        snapshot.displayText = nonBlankTrimmed(message.text);
    snapshot.imageUrl = reportImageUrl(message);
    // A voice message, or an image whose address was refused, has empty content, so its hash
    // covers just the id and the type: "m7\naudio\n" for a voice message m7.
    const QString content = message.kind == ImMessageKind::Text ? Text::trim(message.text)
                                                                : snapshot.imageUrl.value_or(QString());
    snapshot.contentHash = hashContent(snapshot.providerMessageId, snapshot.contentType, content);
    return snapshot;
}

QString ImMessageReportSnapshot::hashContent(
    const QString &messageId, const QString &contentType, const QString &content)
{
    // The line breaks mark where each part ends; joined directly, different parts could form the
    // same text and so the same hash. "m1", "text" and "hi" give "m1\ntext\nhi".
    const QString text = messageId + QLatin1Char('\n') + contentType + QLatin1Char('\n') + content;
    return Crypto::sha256Hex(text.toUtf8());
}

Json ImMessageReportSnapshot::toJson() const
{
    Json json = Json::object();
    json["provider_message_id"] = JsonRead::toStd(providerMessageId);
    json["conversation_key"] = JsonRead::toStd(conversationKey);
    if (providerGroupId)
        json["provider_group_id"] = JsonRead::toStd(*providerGroupId);
    if (providerMessageSequence)
        json["provider_message_sequence"] = *providerMessageSequence;
    json["sender_im_user_id"] = JsonRead::toStd(senderImUserId);
    json["content_type"] = JsonRead::toStd(contentType);
    json["content_hash"] = JsonRead::toStd(contentHash);
    json["sent_at"] = JsonRead::toStd(sentAt.toIsoUtc());
    // Trimmed again because the fields are public and a snapshot need not come from fromMessage; a
    // text of spaces alone is omitted.
    if (const std::optional<QString> text = displayText ? nonBlankTrimmed(*displayText) : std::nullopt)
        json["display_text"] = JsonRead::toStd(*text);
    if (const std::optional<QString> url = imageUrl ? nonBlankTrimmed(*imageUrl) : std::nullopt)
        json["image_url"] = JsonRead::toStd(*url);
    return json;
}
