#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The two kinds of conversation the server keeps preferences for.
enum class ConversationPreferenceType { c2c, chatGroup };

// "c2c" and "chat_group": what the request sends and every item must repeat as "conversation_type".
[[nodiscard]] QString conversationPreferenceWireText(ConversationPreferenceType type);
// "friend_user_id" / "chat_group_id".
[[nodiscard]] const char *conversationPreferenceIdKey(ConversationPreferenceType type);
// "im_user_id" / "provider_group_id".
[[nodiscard]] const char *conversationPreferenceProviderIdKey(ConversationPreferenceType type);

// The user's saved (or default) preference of one conversation: mute, pin, own remark and version.
struct ConversationPreferenceSnapshot final {
    ConversationPreferenceType type = ConversationPreferenceType::c2c;
    // A positive decimal number as text; also the paging cursor.
    QString id;
    // The chat user id or the chat service's group id, trimmed; none when empty.
    std::optional<QString> providerId;
    bool muteNotifications = false;
    bool pinned = false;
    // As sent, not trimmed.
    std::optional<QString> conversationRemark;
    qint64 version = 0;
    bool hasPreference = false;

    // Strict: throws JsonFormatError "会话偏好条目格式错误" for any rule broken, and "未保存的会话偏好必须返回默认值"
    // when an unsaved preference does not carry the defaults.
    [[nodiscard]] static ConversationPreferenceSnapshot fromJson(const Json &object, ConversationPreferenceType type);

    friend bool operator==(const ConversationPreferenceSnapshot &, const ConversationPreferenceSnapshot &) = default;
};

// Text matching "^[1-9][0-9]*$" (a JSON number is not a positive id).
[[nodiscard]] bool isConversationPreferencePositiveId(const QString &text);
[[nodiscard]] bool isConversationPreferencePositiveId(const Json &value);
