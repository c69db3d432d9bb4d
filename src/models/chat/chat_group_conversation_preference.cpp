#include "models/chat/chat_group_conversation_preference.h"

#include "models/chat/chat_group_json.h"
#include "utils/json_read.h"

ChatGroupConversationPreference ChatGroupConversationPreference::fromJson(const Json &object)
{
    ChatGroupConversationPreference preference;
    preference.muteNotifications = ChatGroupJson::trueOnly(object, "mute_notifications");
    const Json *pinnedAt = JsonRead::find(object, "pinned_at");
    preference.pinned = ChatGroupJson::trueOnly(object, "pinned") || (pinnedAt && !pinnedAt->is_null());
    preference.conversationRemark = ChatGroupJson::stringOrNull(object, "conversation_remark");
    preference.version = ChatGroupJson::integer(object, "version");
    return preference;
}
