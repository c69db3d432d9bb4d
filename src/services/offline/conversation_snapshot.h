#pragma once

#include "models/im/im_conversation.h"
#include "utils/json.h"

#include <QList>

// The JSON form in which the page cache keeps the messages page's conversation list ("im.conversations"), so
// the list shows before the messaging service answers: an array of objects with "kind", "id", "title",
// "avatar", "last", "unread", "updated", "message_at", "sort_at", "pinned" and "mention", in list order.

[[nodiscard]] Json encodeConversationSnapshot(const QList<ImConversation> &conversations);

// Throws JsonFormatError when the value is not an array of well-formed entries ("conversation identity" for
// an entry without a valid kind or id); one bad entry fails the whole snapshot, so the page cache fetches.
// Times are read leniently: absent, null or unparsable gives none.
[[nodiscard]] QList<ImConversation> decodeConversationSnapshot(const Json &value);
