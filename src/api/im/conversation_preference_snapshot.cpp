/*
 * Decodes one conversation preference strictly and holds the field names that depend on the
 * conversation type. The type, id, optional texts and version are checked before the snapshot is
 * filled, and the flags while it is filled; a broken rule throws in both phases, so no half-filled
 * snapshot gets out. A last check compares the finished fields with each other.
 */
#include "api/im/conversation_preference_snapshot.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <limits>

namespace {

// Never returns, so the lines after a failed check may dereference the pointer that was tested.
[[noreturn]] void preferenceItemInvalid()
{
    throw JsonFormatError("会话偏好条目格式错误");
}

const Json *preferenceField(const Json &object, const char *key)
{
    return JsonRead::find(object, key);
}

bool preferenceNullOrText(const Json *value)
{
    return !value || value->is_null() || value->is_string();
}

// A flag has no default: a missing field, null, 0 and 1 are all errors.
bool preferenceBool(const Json &object, const char *key)
{
    const Json *value = preferenceField(object, key);
    if (!value || !value->is_boolean())
        preferenceItemInvalid();
    return value->get<bool>();
}

// The value must have passed preferenceNullOrText, because get_ref on another type throws the JSON
// library's own error instead of the format error. An empty text stays an empty text and does not
// become none.
std::optional<QString> preferenceText(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return JsonRead::fromStd(value->get_ref<const std::string &>());
}

} // namespace

QString conversationPreferenceWireText(ConversationPreferenceType type)
{
    // Whatever is not c2c counts as a chat group, here and in the two key functions below, so a
    // new type needs a branch in all three.
    return type == ConversationPreferenceType::c2c ? QStringLiteral("c2c") : QStringLiteral("chat_group");
}

const char *conversationPreferenceIdKey(ConversationPreferenceType type)
{
    return type == ConversationPreferenceType::c2c ? "friend_user_id" : "chat_group_id";
}

const char *conversationPreferenceProviderIdKey(ConversationPreferenceType type)
{
    return type == ConversationPreferenceType::c2c ? "im_user_id" : "provider_group_id";
}

bool isConversationPreferencePositiveId(const QString &text)
{
    // The length is not limited, so an id may exceed the qint64 range and is kept as text; "0",
    // "007" and "+7" fail.
    return Regex::fullMatch(Regex::anchored(QStringLiteral("[1-9][0-9]*")), text);
}

bool isConversationPreferencePositiveId(const Json &value)
{
    return value.is_string() && isConversationPreferencePositiveId(JsonRead::fromStd(value.get_ref<const std::string &>()));
}

ConversationPreferenceSnapshot ConversationPreferenceSnapshot::fromJson(
    const Json &object, ConversationPreferenceType type)
{
    if (!object.is_object())
        preferenceItemInvalid();
    const Json *kind = preferenceField(object, "conversation_type");
    // The item must be of the type asked for: a chat_group item read as c2c is an error.
    if (!kind || !kind->is_string() || JsonRead::fromStd(kind->get_ref<const std::string &>()) != conversationPreferenceWireText(type))
        preferenceItemInvalid();
    const Json *id = preferenceField(object, conversationPreferenceIdKey(type));
    if (!id || !isConversationPreferencePositiveId(*id))
        preferenceItemInvalid();
    const Json *providerId = preferenceField(object, conversationPreferenceProviderIdKey(type));
    const Json *remark = preferenceField(object, "conversation_remark");
    const Json *version = preferenceField(object, "version");
    if (!preferenceNullOrText(providerId) || !preferenceNullOrText(remark))
        preferenceItemInvalid();
    if (!version || !version->is_number_integer())
        preferenceItemInvalid();
    // A parsed integer of zero or more is held unsigned, so it is compared as quint64 first:
    // 9223372036854775808 would turn negative in the qint64 read below. The signed case only has
    // to refuse values under zero.
    if (version->is_number_unsigned() ? version->get<quint64>() > quint64(std::numeric_limits<qint64>::max())
                                      : version->get<qint64>() < 0)
        preferenceItemInvalid();

    ConversationPreferenceSnapshot snapshot;
    snapshot.type = type;
    snapshot.id = JsonRead::fromStd(id->get_ref<const std::string &>());
    if (const std::optional<QString> provider = preferenceText(providerId)) {
        const QString trimmed = Text::trim(*provider);
        if (!trimmed.isEmpty())
            snapshot.providerId = trimmed;
    }
    snapshot.muteNotifications = preferenceBool(object, "mute_notifications");
    snapshot.pinned = preferenceBool(object, "pinned");
    snapshot.conversationRemark = preferenceText(remark);
    snapshot.version = version->get<qint64>();
    snapshot.hasPreference = preferenceBool(object, "has_preference");

    // Only an absent or null remark counts as the default here; an empty text is a remark and
    // makes an unsaved preference fail.
    if (!snapshot.hasPreference
        && (snapshot.muteNotifications || snapshot.pinned || snapshot.conversationRemark || snapshot.version != 0))
        throw JsonFormatError("未保存的会话偏好必须返回默认值");
    return snapshot;
}
