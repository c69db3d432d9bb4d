/*
 * Converts a chat message to a versioned JSON object and back, and decides which messages may be
 * cached at all. encode() and decode() mirror each other through pairs of helpers, one writing and
 * one reading each nested part, so a key has to change on both sides at once. Reading is strict: a
 * wrong version, an unknown enum name or a time out of range throws a Format error instead of
 * yielding a partly filled message. The store asks canPersist() before it seals anything.
 */
#include "services/chat_cache/chat_message_codec.h"

#include "models/im/im_message.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <optional>
#include <string_view>

namespace {

// The date range a stored time may fall in: 100,000,000 days either side of the epoch.
constexpr qint64 kMaxMillis = 8'640'000'000'000'000;

std::string str(const QString &text)
{
    return JsonRead::toStd(text);
}

// An empty optional is written as an explicit null, so its key is present in the object either
// way.
template<typename T> Json optionalValue(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

Json millis(const Instant &time)
{
    return time.toMillis();
}

Json imageJson(const ImImageContent &image)
{
    return Json { { "url", str(image.url) }, { "thumbnail", JsonRead::textOrNull(image.thumbnailUrl) },
        { "width", optionalValue(image.width) }, { "height", optionalValue(image.height) } };
}

Json voiceJson(const ImVoiceContent &voice)
{
    return Json { { "duration", voice.durationSeconds }, { "url", JsonRead::textOrNull(voice.url) },
        { "path", JsonRead::textOrNull(voice.localPath) }, { "size", optionalValue(voice.sizeBytes) } };
}

Json fileJson(const ImFileContent &file)
{
    return Json { { "name", str(file.name) }, { "size", file.sizeBytes }, { "url", JsonRead::textOrNull(file.url) },
        { "path", JsonRead::textOrNull(file.localPath) } };
}

// The kind is stored by name, not by number, so reordering the enum leaves old rows readable,
// while renaming a value makes them fail in requireName(). This holds for each enum written here.
Json cachedReplyJson(const ImReplyReference &reply)
{
    return Json { { "id", str(reply.providerMessageId) }, { "sender", str(reply.senderImUserId) },
        { "name", JsonRead::textOrNull(reply.senderName) }, { "kind", str(ImEnums::name(reply.messageKind)) },
        { "time", millis(reply.sentAt) }, { "preview", str(reply.preview) },
        { "seq", optionalValue(reply.providerMessageSequence) },
        { "random", optionalValue(reply.providerMessageRandom) } };
}

Json mentionsJson(const QList<ImMentionEntity> &mentions)
{
    Json array = Json::array();
    for (const ImMentionEntity &mention : mentions) {
        array.push_back(Json { { "user", mention.userId }, { "im", str(mention.imUserId) },
            { "name", str(mention.displayName) }, { "offset", mention.offset }, { "length", mention.length } });
    }
    return array;
}

// The error names the key but not the value found, so no message content gets into the error text.
// The length is passed along because a string_view need not end in a zero byte.
[[noreturn]] void invalid(std::string_view key)
{
    throw ClientError::chatCache(ClientError::Kind::Format,
        QStringLiteral("Invalid chat cache payload field: ") + QString::fromUtf8(key.data(), key.size()));
}

// `parse` returns an empty optional for a name it does not know. That becomes an error here, not a
// default value, so an unknown kind or state cannot pass as another one.
template<typename E> E requireName(const Json &object, std::string_view key, std::optional<E> (*parse)(const QString &))
{
    const std::optional<E> value = parse(JsonRead::requireString(object, key));
    if (!value)
        invalid(key);
    return *value;
}

// Both limits are themselves allowed: 100,000,000 days of 86,400,000 ms make
// 8,640,000,000,000,000, which passes, while one millisecond more is refused.
Instant requireTime(const Json &object, std::string_view key)
{
    const qint64 value = JsonRead::requireInt(object, key);
    if (value < -kMaxMillis || value > kMaxMillis)
        invalid(key);
    return Instant::fromMillis(value);
}

// The values fill the struct by position, so their order must follow its field declarations.
// Swapping width and height would still compile. The same goes for decodeVoice(), decodeFile() and
// the mentions.
ImImageContent decodeImage(const Json &json)
{
    return { JsonRead::requireString(json, "url"), JsonRead::optionalStringStrict(json, "thumbnail"),
        JsonRead::optionalIntStrict(json, "width"), JsonRead::optionalIntStrict(json, "height") };
}

ImVoiceContent decodeVoice(const Json &json)
{
    return { JsonRead::requireInt(json, "duration"), JsonRead::optionalStringStrict(json, "url"),
        JsonRead::optionalStringStrict(json, "path"), JsonRead::optionalIntStrict(json, "size") };
}

ImFileContent decodeFile(const Json &json)
{
    return { JsonRead::requireString(json, "name"), JsonRead::requireInt(json, "size"),
        JsonRead::optionalStringStrict(json, "url"), JsonRead::optionalStringStrict(json, "path") };
}

// Fields are assigned by name here, so the order of the struct does not matter. The kind and the
// time get the same checks as those of the message itself.
ImReplyReference decodeReply(const Json &json)
{
    ImReplyReference reply;
    reply.providerMessageId = JsonRead::requireString(json, "id");
    reply.senderImUserId = JsonRead::requireString(json, "sender");
    reply.senderName = JsonRead::optionalStringStrict(json, "name");
    reply.messageKind = requireName(json, "kind", &ImEnums::parseMessageKind);
    reply.sentAt = requireTime(json, "time");
    reply.preview = JsonRead::requireString(json, "preview");
    reply.providerMessageSequence = JsonRead::optionalIntStrict(json, "seq");
    reply.providerMessageRandom = JsonRead::optionalIntStrict(json, "random");
    return reply;
}

// One element that is not an object fails the whole message; it is not left out of the list.
QList<ImMentionEntity> decodeMentions(const Json &array)
{
    QList<ImMentionEntity> mentions;
    for (const Json &item : array) {
        if (!item.is_object())
            invalid("mentions");
        mentions.append({ JsonRead::requireInt(item, "user"), JsonRead::requireString(item, "im"),
            JsonRead::requireString(item, "name"), JsonRead::requireInt(item, "offset"),
            JsonRead::requireInt(item, "length") });
    }
    return mentions;
}

// `key` serves only to name the field in the error.
QStringList decodeTexts(const Json &array, std::string_view key)
{
    QStringList texts;
    for (const Json &item : array) {
        if (!item.is_string())
            invalid(key);
        texts.append(JsonRead::fromStd(item.get<std::string>()));
    }
    return texts;
}

} // namespace

// Absent parts are written in two ways: single values such as "name" or "seq" become null, while
// "share", "image", "voice", "file" and "reply" are left out altogether.
Json ChatMessageCodec::encode(const ImMessage &message)
{
    Json json = Json::object();
    json["v"] = kFormatVersion;
    if (message.share)
        json["share"] = message.share->toJson();
    json["id"] = str(message.id);
    json["kind"] = str(ImEnums::name(message.kind));
    json["conversation"] = str(ImEnums::name(message.conversationKey.kind));
    json["target"] = str(message.conversationKey.targetId);
    json["sender"] = str(message.senderId);
    json["text"] = str(message.text);
    json["time"] = millis(message.sentAt);
    json["mine"] = message.isMine;
    json["name"] = JsonRead::textOrNull(message.senderName);
    json["avatar"] = JsonRead::textOrNull(message.senderAvatarUrl);
    json["seq"] = optionalValue(message.sequence);
    json["random"] = optionalValue(message.random);
    json["delivery"] = str(ImEnums::name(message.deliveryState));
    json["read"] = optionalValue(message.peerRead);
    json["receipt"] = message.needsReadReceipt;
    json["visibility"] = str(ImEnums::name(message.visibility));
    if (message.image)
        json["image"] = imageJson(*message.image);
    if (message.voice)
        json["voice"] = voiceJson(*message.voice);
    if (message.file)
        json["file"] = fileJson(*message.file);
    if (message.replyTo)
        json["reply"] = cachedReplyJson(*message.replyTo);
    // Both mention lists are written even when empty, because decode() requires the arrays to be
    // there.
    json["mentions"] = mentionsJson(message.mentions);
    Json imMentions = Json::array();
    for (const QString &id : message.mentionedImUserIds)
        imMentions.push_back(str(id));
    json["imMentions"] = std::move(imMentions);
    return json;
}

// Everything else is read only after the version has matched, so an object of another format is
// refused as unsupported and not for some field it lacks.
ImMessage ChatMessageCodec::decode(const Json &object)
{
    const Json *version = JsonRead::find(object, "v");
    // The type is tested before the value is taken: a version stored as text or as a fraction is
    // refused rather than converted, where 1.5 would otherwise be cut to 1.
    if (!version || !version->is_number_integer() || version->get<qint64>() != kFormatVersion)
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Unsupported chat cache payload"));

    ImMessage message;
    if (const Json *share = JsonRead::find(object, "share"))
        message.share = ImContentShare::tryDecode(*share);
    message.id = JsonRead::requireString(object, "id");
    message.kind = requireName(object, "kind", &ImEnums::parseMessageKind);
    const bool c2c = JsonRead::requireString(object, "conversation") == QLatin1String("c2c");
    message.conversationKey
        = { c2c ? ImConversationKind::C2c : ImConversationKind::Group, JsonRead::requireString(object, "target") };
    message.senderId = JsonRead::requireString(object, "sender");
    message.text = JsonRead::requireString(object, "text");
    message.sentAt = requireTime(object, "time");
    message.isMine = JsonRead::requireBool(object, "mine");
    message.senderName = JsonRead::optionalStringStrict(object, "name");
    message.senderAvatarUrl = JsonRead::optionalStringStrict(object, "avatar");
    message.sequence = JsonRead::optionalIntStrict(object, "seq");
    message.random = JsonRead::optionalIntStrict(object, "random");
    message.deliveryState = requireName(object, "delivery", &ImEnums::parseDeliveryState);
    message.peerRead = JsonRead::optionalBoolStrict(object, "read");
    message.needsReadReceipt = JsonRead::requireBool(object, "receipt");
    message.visibility = requireName(object, "visibility", &ImEnums::parseVisibility);
    // A missing part leaves the message's field unset. A part that is there but lacks a required
    // key, such as an image without "url", fails the whole message.
    if (const auto image = JsonRead::optionalObjectStrict(object, "image"))
        message.image = decodeImage(*image);
    if (const auto voice = JsonRead::optionalObjectStrict(object, "voice"))
        message.voice = decodeVoice(*voice);
    if (const auto file = JsonRead::optionalObjectStrict(object, "file"))
        message.file = decodeFile(*file);
    if (const auto reply = JsonRead::optionalObjectStrict(object, "reply"))
        message.replyTo = decodeReply(*reply);
    message.mentions = decodeMentions(JsonRead::requireArray(object, "mentions"));
    message.mentionedImUserIds = decodeTexts(JsonRead::requireArray(object, "imMentions"), "imMentions");
    return message;
}

// The store's put() skips a message without an error when this returns false.
bool ChatMessageCodec::canPersist(const ImMessage &message)
{
    // Conversation and id form the primary key of the stored row, so a message lacking either
    // could not be found or merged again.
    if (!message.conversationKey.isValid() || message.id.isEmpty())
        return false;
    if (message.kind == ImMessageKind::System || message.kind == ImMessageKind::Unsupported)
        return false;
    // Received messages pass in any delivery state. One's own must have been sent or recalled: one
    // still being sent is refused, and the same message passes once its state is Sent. The
    // exception for recalled ones lets a recall be stored whatever the delivery state.
    return !message.isMine || message.deliveryState == ImMessageDeliveryState::Sent
        || message.visibility == ImMessageVisibility::Recalled;
}
