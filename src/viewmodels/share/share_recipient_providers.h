#pragma once

#include "models/share/chat_share_recipient.h"
#include "providers/async_value.h"
#include "providers/provider.h"

#include <QList>

// The user's chats as share recipients, in the conversation list's order; a group is usable only while its
// summary shows both the group and the user's membership active.
extern const Provider<AsyncValue<QList<ChatShareRecipient>>> shareChatRecipientsProvider;
// The user's friends with a chat user id, in the friend list's order; the search also matches the nickname and the
// CoBo ID (or public user code).
extern const Provider<AsyncValue<QList<ChatShareRecipient>>> shareFriendRecipientsProvider;
