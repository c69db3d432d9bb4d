#pragma once

#include "models/chat/chat_share_reference.h"
#include "utils/chat_message_links.h"

#include <QString>

#include <optional>

struct ImMessage;

// Which preview a message shows under its text, for its first qualifying link: a share card for a share link
// of the platform, a web page card for a link that may be previewed, or nothing.
struct ConversationPreviewChoice final {
    std::optional<ChatShareReference> share;
    std::optional<ChatMessageLink> web;

    [[nodiscard]] bool isEmpty() const { return !share && !web; }

    // Only normal text messages; links overlapping a valid mention are skipped. siteOrigin is the platform's
    // web origin (the API's origin in this configuration); empty means the build's.
    [[nodiscard]] static ConversationPreviewChoice of(const ImMessage &message, const QString &siteOrigin = {});
};

// The share reference whose card may stand alone: the chosen preview when it is a share card, else nothing.
[[nodiscard]] std::optional<ChatShareReference> collapsedShareReference(
    const ImMessage &message, const QString &siteOrigin = {});

// Whether the text bubble hides the message text: the message collapses to a share reference and its text
// without that link is blank.
[[nodiscard]] bool conversationShareCardStandsAlone(const ImMessage &message, const QString &siteOrigin = {});
