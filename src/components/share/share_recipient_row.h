#pragma once

#include "models/share/chat_share_recipient.h"

#include <QString>

// One row of a recipient list: the recipient and the name to show for it.
struct ShareRecipientRow final {
    ChatShareRecipient recipient;
    QString name;

    friend bool operator==(const ShareRecipientRow &, const ShareRecipientRow &) = default;
};
