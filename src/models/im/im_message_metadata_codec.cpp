/*
 * Writes and reads the JSON text attached to a chat message: replies, shares and mentions under
 * "im_meta_version" 1, and capture events under "nuvo_custom_version". The encoder drops unusable
 * parts and gives up a share preview when the text is too long. The readers share one bounded
 * parse and answer malformed JSON with none, an empty list or false instead of throwing. Mentions
 * are checked against the message text and the group's mention list, and a capture notice against
 * the context the caller passes.
 */
#include "models/im/im_message_metadata_codec.h"

#include "models/im/im_text.h"
#include "utils/json_read.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <QSet>

namespace {

constexpr qsizetype kMaxMentionImUserIdLength = 128;
constexpr qsizetype kMaxEventIdLength = 128;
constexpr qsizetype kSafeDisplayLimit = 80;
constexpr qint64 kMinMentionLength = 2;
constexpr int kMentionTupleSize = 4;

// The shared first step of every reader: a trimmed, bounded text that holds a JSON object.
std::optional<Json> readObject(const QString &data)
{
    const QString trimmed = Text::trim(data);
    // The length is checked before parsing, so an oversized text costs no parse.
    if (trimmed.isEmpty() || Text::utf16Length(trimmed) > ImMessageMetadataCodec::kMaxDataLength)
        return std::nullopt;
    try {
        Json value = JsonRead::parse(trimmed.toUtf8());
        if (!value.is_object())
            return std::nullopt;
        return value;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<Json> readMetadata(const QString &data)
{
    std::optional<Json> object = readObject(data);
    // A missing or different version makes the whole metadata unreadable, so a layout under
    // another number is ignored rather than half read.
    if (!object || JsonRead::toInt(*object, "im_meta_version") != 1)
        return std::nullopt;
    return object;
}

// The field's text form trimmed; empty when it is absent or null.
QString trimmedText(const Json &object, std::string_view key)
{
    return Text::trim(JsonRead::optionalText(object, key).value_or(QString()));
}

bool isUsableMention(const ImMentionEntity &mention)
{
    // Looks at one mention alone; its fit to the text and to its neighbours is checked only in
    // readMention.
    return mention.userId > 0 && !Text::isBlank(mention.imUserId) && mention.offset >= 0
        && mention.length >= kMinMentionLength;
}

Json replyJson(const ImReplyReference &reply)
{
    Json json = Json::object();
    json["provider_message_id"] = JsonRead::toStd(reply.providerMessageId);
    // Sequence and random are left out when unknown, so the reader meets an absent key rather than
    // a made-up zero.
    if (reply.providerMessageSequence)
        json["provider_message_sequence"] = *reply.providerMessageSequence;
    if (reply.providerMessageRandom)
        json["provider_message_random"] = *reply.providerMessageRandom;
    json["sender_im_user_id"] = JsonRead::toStd(reply.senderImUserId);
    const QString senderName = Text::trim(reply.senderName.value_or(QString()));
    if (!senderName.isEmpty())
        json["sender_name"] = JsonRead::toStd(senderName);
    json["message_kind"] = JsonRead::toStd(ImEnums::name(reply.messageKind));
    json["sent_at"] = JsonRead::toStd(reply.sentAt.toIsoUtc());
    json["preview"]
        = JsonRead::toStd(ImText::shorten(Text::trim(reply.preview), ImMessageMetadataCodec::kReplyPreviewLimit));
    return json;
}

Json metadataJson(const ImSendOptions &options, const QList<ImMentionEntity> &mentions, bool shareWithPreview)
{
    Json json = Json::object();
    json["im_meta_version"] = 1;
    if (options.share && options.share->isValid()) {
        ImContentShare share = *options.share;
        if (!shareWithPreview)
            share.preview.reset();
        json["share"] = share.toJson();
    }
    if (options.replyTo && options.replyTo->isUsable())
        json["reply_to"] = replyJson(*options.replyTo);
    if (!mentions.isEmpty()) {
        // The order is offset, length, userId, imUserId, and readMention takes them by the same
        // positions. The name is not sent; the reader cuts it from the text. For "Hi @Bob" the
        // tuple starts with 3, 4.
        Json tuples = Json::array();
        for (const ImMentionEntity &mention : mentions)
            tuples.push_back(Json::array(
                { mention.offset, mention.length, mention.userId, JsonRead::toStd(Text::trim(mention.imUserId)) }));
        json["mentions"] = std::move(tuples);
    }
    return json;
}

// One mention tuple, or none when any of its checks fails.
std::optional<ImMentionEntity> readMention(
    const Json &entry, const QString &text, const QSet<QString> &allowed, qint64 previousEnd)
{
    if (!entry.is_array() || entry.size() != kMentionTupleSize)
        return std::nullopt;
    const std::optional<qint64> offset = JsonRead::toInt(entry[0]);
    const std::optional<qint64> length = JsonRead::toInt(entry[1]);
    const std::optional<qint64> userId = JsonRead::toInt(entry[2]);
    const QString imUserId = entry[3].is_null() ? QString() : Text::trim(JsonRead::textForm(entry[3]));
    if (!offset || !length || !userId || imUserId.isEmpty())
        return std::nullopt;
    // The id has to be in the group's mention list, so a tuple cannot add a user whom that list
    // lacks.
    if (Text::codePointLength(imUserId) > kMaxMentionImUserIdLength || !allowed.contains(imUserId))
        return std::nullopt;
    const qint64 textLength = Text::utf16Length(text);
    // The length is compared with what is left after the offset, since adding two outside numbers
    // could overflow. An offset equal to the text length leaves 0, which fails for a length from 2
    // up and so keeps at() below in range. previousEnd lets mentions touch but not overlap.
    if (*offset < 0 || *length < kMinMentionLength || *userId < 1 || *offset > textLength
        || *length > textLength - *offset || *offset < previousEnd)
        return std::nullopt;
    if (text.at(*offset) != QLatin1Char('@'))
        return std::nullopt;
    // For "Hi @Bob ok" with offset 3 and length 4 the name is "Bob", and the next mention may
    // start at 7 or later.
    const QString name = text.mid(*offset + 1, *length - 1);
    if (Text::isBlank(name))
        return std::nullopt;
    return ImMentionEntity { *userId, imUserId, name, *offset, *length };
}

// A display text from outside: controls and direction overrides deleted, trimmed, shortened; none when
// nothing is left or the value is not a string.
std::optional<QString> safeDisplayText(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    // Trimmed after the deletion, because removing a control character can leave a space at the
    // edge.
    const QString cleaned = Text::trim(ImText::removeUnsafe(JsonRead::fromStd(value->get<std::string>())));
    if (cleaned.isEmpty())
        return std::nullopt;
    return ImText::shorten(cleaned, kSafeDisplayLimit);
}

bool parsesAsTime(const Json &object, std::string_view key)
{
    const QString text = trimmedText(object, key);
    return !text.isEmpty() && Instant::parseIso(text).has_value();
}

} // namespace

std::optional<QString> ImMessageMetadataCodec::encode(const ImSendOptions &options)
{
    QList<ImMentionEntity> mentions;
    for (const ImMentionEntity &mention : options.mentions) {
        // Extra mentions are cut here because decodeMentions refuses a list longer than
        // kMaxMentions as a whole. The kept ones stay in the given order, which has to be
        // ascending for the reader to accept them.
        if (mentions.size() == kMaxMentions)
            break;
        if (isUsableMention(mention))
            mentions.append(mention);
    }
    const bool hasReply = options.replyTo && options.replyTo->isUsable();
    const bool hasShare = options.share && options.share->isValid();
    // With nothing to carry the answer is none, rather than an object that holds only a version.
    if (!hasReply && mentions.isEmpty() && !hasShare)
        return std::nullopt;

    const QString text = JsonRead::dumpCompact(metadataJson(options, mentions, true));
    // Both counts are held to the limit: 100 Chinese characters are typically 100 UTF-16 units but
    // 300 bytes in UTF-8.
    const bool tooLong = Text::utf16Length(text) > kMaxDataLength || Text::utf8Length(text) > kMaxDataLength;
    // Only a share preview may be given up for size; whatever remains is sent as it is.
    if (hasShare && options.share->preview && tooLong)
        return JsonRead::dumpCompact(metadataJson(options, mentions, false));
    return text;
}

std::optional<ImReplyReference> ImMessageMetadataCodec::decodeReply(const QString &data)
{
    const std::optional<Json> metadata = readMetadata(data);
    if (!metadata)
        return std::nullopt;
    const Json *reply = JsonRead::find(*metadata, "reply_to");
    if (!reply || !reply->is_object())
        return std::nullopt;
    // Id, sender and time are required; without one of them there is no reply. The fields after
    // them degrade instead: an unknown kind becomes Unsupported and a blank preview a placeholder.
    const QString id = trimmedText(*reply, "provider_message_id");
    const QString sender = trimmedText(*reply, "sender_im_user_id");
    const std::optional<Instant> sentAt = Instant::parseIso(trimmedText(*reply, "sent_at"));
    if (id.isEmpty() || sender.isEmpty() || !sentAt)
        return std::nullopt;

    ImReplyReference reference;
    reference.providerMessageId = id;
    reference.senderImUserId = sender;
    reference.sentAt = *sentAt;
    reference.messageKind
        = ImEnums::parseMessageKind(trimmedText(*reply, "message_kind")).value_or(ImMessageKind::Unsupported);
    reference.providerMessageSequence = JsonRead::toInt(*reply, "provider_message_sequence");
    reference.providerMessageRandom = JsonRead::toInt(*reply, "provider_message_random");
    const QString senderName = trimmedText(*reply, "sender_name");
    if (!senderName.isEmpty())
        reference.senderName = senderName;
    const QString preview = trimmedText(*reply, "preview");
    reference.preview = ImText::shorten(preview.isEmpty() ? QStringLiteral("[消息]") : preview, kReplyPreviewLimit);
    return reference;
}

std::optional<ImContentShare> ImMessageMetadataCodec::decodeShare(const QString &data)
{
    const std::optional<Json> metadata = readMetadata(data);
    if (!metadata)
        return std::nullopt;
    const Json *share = JsonRead::find(*metadata, "share");
    return share ? ImContentShare::tryDecode(*share) : std::nullopt;
}

QList<ImMentionEntity> ImMessageMetadataCodec::decodeMentions(
    const QString &data, const QString &text, const QStringList &groupMentionIds)
{
    const std::optional<Json> metadata = readMetadata(data);
    if (!metadata)
        return {};
    const Json *entries = JsonRead::find(*metadata, "mentions");
    if (!entries || !entries->is_array() || entries->size() > kMaxMentions)
        return {};
    QSet<QString> allowed;
    for (const QString &id : groupMentionIds) {
        const QString trimmed = Text::trim(id);
        if (!trimmed.isEmpty())
            allowed.insert(trimmed);
    }
    // With no usable id in the group's list no tuple could pass, so the loop is skipped.
    if (allowed.isEmpty())
        return {};

    QList<ImMentionEntity> mentions;
    qint64 previousEnd = 0;
    for (const Json &entry : *entries) {
        std::optional<ImMentionEntity> mention = readMention(entry, text, allowed, previousEnd);
        // One bad tuple discards the whole list, the ones already read included, so a result is
        // either complete or empty.
        if (!mention)
            return {};
        // For two mentions of length 2 at offsets 0 and 2, the first ends at 2 and the second
        // passes; a second offset of 1 would fail.
        previousEnd = mention->offset + mention->length;
        mentions.append(*mention);
    }
    return mentions;
}

bool ImMessageMetadataCodec::isCapturePayload(const QString &data)
{
    const std::optional<Json> object = readObject(data);
    if (!object)
        return false;
    const Json *version = JsonRead::find(*object, "nuvo_custom_version");
    // Any version that is not null counts, so this is true for version 7 as well, which both
    // decoders below turn down. It marks the text as a capture payload, not as one that can be
    // decoded.
    if (version && !version->is_null())
        return true;
    return JsonRead::optionalText(*object, "event_type").value_or(QString()).startsWith(QLatin1String("group.capture"));
}

std::optional<ImGroupCaptureEventType> ImMessageMetadataCodec::decodeCaptureEvent(const QString &data)
{
    const std::optional<Json> object = readObject(data);
    // Version 1 yields only the type of the event; version 2 is read by
    // decodeTrustedCaptureNotice.
    if (!object || !JsonRead::numberEquals(*object, "nuvo_custom_version", 1))
        return std::nullopt;
    const QString type = trimmedText(*object, "event_type");
    if (type == QLatin1String("group.screenshot"))
        return ImGroupCaptureEventType::Screenshot;
    if (type == QLatin1String("group.recording.started"))
        return ImGroupCaptureEventType::RecordingStarted;
    if (type == QLatin1String("group.recording.stopped"))
        return ImGroupCaptureEventType::RecordingStopped;
    return std::nullopt;
}

std::optional<ImGroupCaptureNotice> ImMessageMetadataCodec::decodeTrustedCaptureNotice(const QString &data,
    const std::optional<ImCaptureNoticeTrust> &context, const QString &groupId, const QString &senderId)
{
    // The context, the group and the sender are settled before the text is parsed, so a payload
    // cannot vouch for its own origin.
    if (!context || context->providerGroupId != groupId || !context->trustedSenderAccounts.contains(senderId))
        return std::nullopt;
    const std::optional<Json> object = readObject(data);
    if (!object || !JsonRead::numberEquals(*object, "nuvo_custom_version", 2)
        || JsonRead::optionalText(*object, "event_type") != QLatin1String("group.capture.notice"))
        return std::nullopt;
    // An absent chat_group_id differs from the number's text and fails, while provider_group_id
    // below may be absent but has to match when given.
    if (JsonRead::optionalText(*object, "chat_group_id") != QString::number(context->chatGroupId))
        return std::nullopt;
    const std::optional<QString> providerGroupId = JsonRead::optionalText(*object, "provider_group_id");
    if (providerGroupId && *providerGroupId != groupId)
        return std::nullopt;
    const Json *actor = JsonRead::find(*object, "actor");
    if (!actor || !actor->is_object())
        return std::nullopt;

    // Both patterns are built once and reused. The event id becomes part of the merge key in
    // imMessageIdentity, so its characters and length are bounded; the user id pattern turns away
    // "0" and "007".
    static const QRegularExpression eventIdPattern
        = Regex::anchored(QStringLiteral("[A-Za-z0-9_-]{1,%1}").arg(kMaxEventIdLength));
    static const QRegularExpression userIdPattern = Regex::anchored(QStringLiteral("[1-9][0-9]*"));
    const QString eventId = trimmedText(*object, "event_id");
    const QString actorUserId = trimmedText(*actor, "user_id");
    if (!Regex::fullMatch(eventIdPattern, eventId) || !Regex::fullMatch(userIdPattern, actorUserId))
        return std::nullopt;
    // Both texts are required, though only the display name goes into the notice.
    const std::optional<QString> displayName = safeDisplayText(*actor, "display_name");
    if (!displayName || !safeDisplayText(*actor, "public_user_code"))
        return std::nullopt;

    const QString captureType = JsonRead::optionalText(*object, "capture_type").value_or(QString());
    static const QSet<QString> kCaptureTypes { QStringLiteral("screenshot"), QStringLiteral("screenshot_possible"),
        QStringLiteral("recording_visible"), QStringLiteral("capture_visible") };
    if (!kCaptureTypes.contains(captureType))
        return std::nullopt;
    const QString confidence
        = JsonRead::optionalText(*object, "capture_confidence").value_or(QStringLiteral("official"));
    const bool heuristic = confidence == QLatin1String("heuristic");
    // "heuristic" and "screenshot_possible" are accepted only together. An absent confidence
    // counts as official, so "screenshot_possible" without one is refused, and so is "heuristic"
    // with "recording_visible".
    if ((!heuristic && confidence != QLatin1String("official"))
        || heuristic != (captureType == QLatin1String("screenshot_possible")))
        return std::nullopt;
    // Both times have to be present and readable, but neither is kept in the notice.
    if (!parsesAsTime(*object, "observed_at") || !parsesAsTime(*object, "received_at"))
        return std::nullopt;
    return ImGroupCaptureNotice { eventId, actorUserId, *displayName, captureType };
}
