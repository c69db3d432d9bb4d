#pragma once

#include "models/chat/chat_group_creation_policy.h"
#include "models/chat/chat_group_summary.h"
#include "models/common/cursor_page.h"

// What the create-group screen starts from: the groups the user manages and the server's creation limits, both
// read from one data object (the page from its "items", the limits from its "creation_policy").
struct ChatGroupCreationBootstrap final {
    CursorPage<ChatGroupSummary> managedGroups;
    ChatGroupCreationPolicy creationPolicy;
};
