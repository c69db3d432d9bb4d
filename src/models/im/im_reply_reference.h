#pragma once

#include "models/im/im_enums.h"
#include "utils/instant.h"

#include <QString>

#include <optional>

struct ImMessage;

// The quoted message of a reply, as the conversation screen builds it and the message metadata carries it.
struct ImReplyReference final {
    QString providerMessageId;
    std::optional<qint64> providerMessageSequence;
    std::optional<qint64> providerMessageRandom;
    QString senderImUserId;
    std::optional<QString> senderName;
    ImMessageKind messageKind = ImMessageKind::Text;
    Instant sentAt;
    QString preview; // shortened to 96 characters by the metadata codec

    // A reference to `message`: its trimmed id and trimmed display text (so "[图片]" for an image).
    [[nodiscard]] static ImReplyReference fromMessage(const ImMessage &message);

    // Both the quoted id and its sender are known; only such a reference is sent.
    [[nodiscard]] bool isUsable() const;

    friend bool operator==(const ImReplyReference &, const ImReplyReference &) = default;
};
