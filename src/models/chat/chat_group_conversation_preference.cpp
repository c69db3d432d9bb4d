/*
 * Decodes a group conversation's settings field by field, treating the conversation as pinned when
 * either of two fields says so.
 */
#include "models/chat/chat_group_conversation_preference.h"

#include "utils/json_read.h"

ChatGroupConversationPreference ChatGroupConversationPreference::fromJson(const Json &object)
{
    ChatGroupConversationPreference preference;
    preference.muteNotifications = JsonRead::lenientTrueOnly(object, "mute_notifications");
    const Json *pinnedAt = JsonRead::find(object, "pinned_at");
    // A non-null "pinned_at" is enough by itself: "pinned" false together with a time still reads
    // as pinned.
    preference.pinned = JsonRead::lenientTrueOnly(object, "pinned") || (pinnedAt && !pinnedAt->is_null());
    preference.conversationRemark = JsonRead::nonEmptyText(object, "conversation_remark");
    preference.version = JsonRead::lenientParsedInt(object, "version");
    return preference;
}
