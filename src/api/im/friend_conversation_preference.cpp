/*
 * Decodes a friend's conversation preference leniently, with version 0 when none can be read.
 */
#include "api/im/friend_conversation_preference.h"

#include "utils/json_read.h"

FriendConversationPreference FriendConversationPreference::fromJson(const Json &object)
{
    FriendConversationPreference preference;
    preference.muteNotifications = JsonRead::lenientBool(object, "mute_notifications");
    const Json *pinnedAt = JsonRead::find(object, "pinned_at");
    // Either sign is enough: with pinned false, a pinned_at of any value but null still makes the
    // conversation pinned.
    preference.pinned = JsonRead::lenientBool(object, "pinned") || (pinnedAt && !pinnedAt->is_null());
    preference.version = JsonRead::toInt(object, "version").value_or(0);
    preference.conversationRemark = JsonRead::typedOptionalString(object, "conversation_remark");
    return preference;
}
