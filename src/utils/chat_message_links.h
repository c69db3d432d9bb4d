#pragma once

#include <QList>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

// One web link found in a chat message text. Offsets count UTF-16 code units (QString indices), the unit
// in which mention offsets are stored in the message metadata.
struct ChatMessageLink final {
    qint64 start = 0; // the link's first character
    qint64 end = 0; // just after its last character: start + text.size()
    QString text; // as written, trailing punctuation and unbalanced closing brackets cut
    QUrl uri; // chatWebUri(text); a text starting with "www." is read with "https://" in front

    friend bool operator==(const ChatMessageLink &, const ChatMessageLink &) = default;
};

// The web address a link text denotes, or none. Refused: an empty text; any white space, control character
// (U+0000-U+001F, U+007F-U+009F), zero-width or direction mark (U+200B-U+200F, U+202A-U+202E,
// U+2066-U+2069) or backslash; anything but http or https with a non-empty host, no user info and a port
// in 1..65535; a host label that is empty or begins or ends with "-" (IPv6 literals are taken as they are).
// "www." in any letter case gets "https://" put in front. Never throws.
[[nodiscard]] std::optional<QUrl> chatWebUri(const QString &text);

// The links of a message text, in text order. A match right after an ASCII letter or digit, "_", "@", "/",
// ":" or "." belongs to a longer word or path and skipped; links that chatWebUri refuses stay plain text.
// Never throws.
[[nodiscard]] QList<ChatMessageLink> parseChatMessageLinks(const QString &text);

// The origin of a web address as browsers write it: "https://host", with ":port" only when the port is not
// the scheme's default and brackets around an IPv6 host. Empty without a host.
[[nodiscard]] QString chatWebOrigin(const QUrl &uri);
