/*
 * Turns a conversation list into a JSON array and back, one object per conversation and in list
 * order. The two directions are tied together only by the key names, so a key renamed in the
 * encoder has to be renamed in the decoder too. The encoder writes every key, with null for an
 * absent time. The decoder rebuilds the conversation key from kind and id, and an exception from
 * any entry ends the whole decode.
 */
#include "services/offline/conversation_snapshot.h"

#include "models/im/im_enums.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

namespace {

Json optionalTime(const std::optional<Instant> &time)
{
    // Both branches are wrapped in Json because the conditional operator needs one common type.
    return time ? Json(JsonRead::toStd(time->toIsoUtc())) : Json(nullptr);
}

std::optional<Instant> lenientTime(const Json &entry, std::string_view key)
{
    const Json *value = JsonRead::find(entry, key);
    // The type is tested first because get<std::string>() throws on null or a number, which would
    // fail the entry over a time it can do without.
    if (!value || !value->is_string())
        return std::nullopt;
    return Instant::parseIso(JsonRead::fromStd(value->get<std::string>()));
}

ImConversation decodeEntry(const Json &entry)
{
    if (!entry.is_object())
        throw JsonFormatError("conversation snapshot entry is not an object");
    const QString id = JsonRead::requireString(entry, "id");
    const Json *kindValue = JsonRead::find(entry, "kind");
    // A missing kind, one that is not text and a name the parser does not know all end as an empty
    // optional, so the single check below covers them.
    const std::optional<ImConversationKind> kind = kindValue && kindValue->is_string()
        ? ImEnums::parseConversationKind(JsonRead::fromStd(kindValue->get<std::string>()))
        : std::nullopt;
    // Id and kind together identify the conversation, so an empty id is refused even though it is
    // a string.
    if (id.isEmpty() || !kind)
        throw JsonFormatError("conversation identity");

    ImConversation conversation;
    // Every kind other than Group takes the c2c branch; a kind added to the enum needs its own
    // case here, or it comes back under a c2c key.
    conversation.key = *kind == ImConversationKind::Group ? ImConversationKey::group(id) : ImConversationKey::c2c(id);
    conversation.title = JsonRead::requireString(entry, "title");
    conversation.unreadCount = JsonRead::requireInt(entry, "unread");
    conversation.avatarUrl = JsonRead::optionalStringStrict(entry, "avatar");
    conversation.lastMessageText = JsonRead::optionalStringStrict(entry, "last");
    conversation.updatedAt = lenientTime(entry, "updated");
    conversation.lastMessageAt = lenientTime(entry, "message_at");
    conversation.sortAt = lenientTime(entry, "sort_at");
    conversation.isPinned = JsonRead::lenientTrueOnly(entry, "pinned");
    conversation.hasUnreadMention = JsonRead::lenientTrueOnly(entry, "mention");
    return conversation;
}

} // namespace

Json encodeConversationSnapshot(const QList<ImConversation> &conversations)
{
    Json list = Json::array();
    for (const ImConversation &conversation : conversations) {
        Json entry = Json::object();
        entry["kind"] = JsonRead::toStd(ImEnums::name(conversation.key.kind));
        // Only the target id and the kind are stored for the key, which is enough for decodeEntry
        // to build it again.
        entry["id"] = JsonRead::toStd(conversation.key.targetId);
        entry["title"] = JsonRead::toStd(conversation.title);
        entry["avatar"] = JsonRead::textOrNull(conversation.avatarUrl);
        entry["last"] = JsonRead::textOrNull(conversation.lastMessageText);
        entry["unread"] = conversation.unreadCount;
        entry["updated"] = optionalTime(conversation.updatedAt);
        entry["message_at"] = optionalTime(conversation.lastMessageAt);
        entry["sort_at"] = optionalTime(conversation.sortAt);
        entry["pinned"] = conversation.isPinned;
        entry["mention"] = conversation.hasUnreadMention;
        list.push_back(std::move(entry));
    }
    return list;
}

QList<ImConversation> decodeConversationSnapshot(const Json &value)
{
    if (!value.is_array())
        throw JsonFormatError("conversation snapshot is not an array");
    QList<ImConversation> conversations;
    conversations.reserve(static_cast<qsizetype>(value.size()));
    // An exception here leaves the function before the return, so the entries decoded so far are
    // discarded and the caller never gets a partial list.
    for (const Json &entry : value)
        conversations.append(decodeEntry(entry));
    return conversations;
}
