#pragma once

#include "utils/instant.h"

#include <QString>

#include <optional>

struct ImMessage;

// "已读" or "未读" under my last C2C message of a run, from the message's own read mark and the peer's latest
// read time. Nothing for group messages, others' messages, sends not confirmed, recalled messages and
// notices.
class C2cReadReceiptLabel final {
public:
    enum class Status { None, Read, Unread };

    C2cReadReceiptLabel() = delete;

    [[nodiscard]] static Status status(const ImMessage &message, const std::optional<Instant> &peerReadTime);
    // "已读", "未读" or the empty text.
    [[nodiscard]] static QString text(Status status);
    // The view key of the label: "message_read_" + message id.
    [[nodiscard]] static QString key(const ImMessage &message);
};
