#pragma once

#include "models/share/chat_share_recipient.h"

#include <QString>

// The share picker's search: the typed text trimmed and lower-cased, found in a recipient's title, a blank and
// its further search text, in lower case; an empty query finds everyone.
namespace ShareRecipientSearch {

[[nodiscard]] QString query(const QString &typed);
[[nodiscard]] bool matches(const ChatShareRecipient &recipient, const QString &query);

} // namespace ShareRecipientSearch
