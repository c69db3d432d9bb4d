#pragma once

#include <QString>

// Which share actions this build offers. Every screen with a share button reads it; the share sheet and the
// poster page offer exactly what it switches on.
struct ShareCapabilities final {
    bool copyLink = false;
    bool wechat = false;
    bool douyin = false; // no screen offers it
    bool chat = false;
    bool poster = false;

    // Copying, chats and posters follow whether the origin (trimmed) is an https URL with a host; WeChat and
    // Douyin stay off on this desktop whatever their SDK settings hold.
    [[nodiscard]] static ShareCapabilities forApiOrigin(const QString &apiOrigin);
    // The same for the build's API origin.
    [[nodiscard]] static ShareCapabilities current();

    // A share entry is shown at all only when one of chat, WeChat, poster or copying is on.
    [[nodiscard]] bool any() const { return chat || wechat || poster || copyLink; }

    friend bool operator==(const ShareCapabilities &, const ShareCapabilities &) = default;
};
