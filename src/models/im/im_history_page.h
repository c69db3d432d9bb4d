#pragma once

#include "models/im/im_message.h"

#include <QList>
#include <QString>

#include <optional>

// One page of older messages.
struct ImHistoryPage final {
    QList<ImMessage> messages; // by send time, oldest first
    std::optional<QString> nextBeforeMessageId; // none when there is no older history

    friend bool operator==(const ImHistoryPage &, const ImHistoryPage &) = default;
};
