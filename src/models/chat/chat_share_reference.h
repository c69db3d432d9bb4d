#pragma once

#include "utils/chat_message_links.h"

#include <QString>

#include <optional>

// A message link that is a share link of the platform: "https://" on the API's origin, the origin's path
// followed by "/s/" and a 43-character URL-safe share token, with no user info, query or fragment.
struct ChatShareReference final {
    ChatMessageLink link;
    QString token;

    // apiOrigin is the platform's API origin (the build's when not given).
    [[nodiscard]] static std::optional<ChatShareReference> fromLink(const ChatMessageLink &link);
    [[nodiscard]] static std::optional<ChatShareReference> fromLink(
        const ChatMessageLink &link, const QString &apiOrigin);

    // "^[A-Za-z0-9_-]{43}$", matched in whole.
    [[nodiscard]] static bool isShareToken(const QString &token);

    friend bool operator==(const ChatShareReference &, const ChatShareReference &) = default;
};
