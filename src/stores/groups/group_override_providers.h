#pragma once

#include "providers/notifier_provider.h"
#include "stores/groups/chat_group_avatar_overrides.h"
#include "stores/groups/chat_group_conversation_profile_overrides.h"
#include "stores/groups/chat_group_conversation_remarks.h"
#include "stores/groups/chat_group_notice_overrides.h"
#include "stores/groups/chat_group_title_overrides.h"

// Kept alive for the process and emptied by the sign-out, which invalidates them.
extern const NotifierProvider<ChatGroupTitleOverrides> chatGroupTitleOverridesProvider;
extern const NotifierProvider<ChatGroupAvatarOverrides> chatGroupAvatarOverridesProvider;
extern const NotifierProvider<ChatGroupNoticeOverrides> chatGroupNoticeOverridesProvider;
extern const NotifierProvider<ChatGroupConversationProfileOverrides> chatGroupConversationProfileOverridesProvider;
// A new, empty store for every session identity.
extern const NotifierProvider<ChatGroupConversationRemarks> chatGroupConversationRemarksProvider;
