#pragma once

#include <QString>

// The app's one way to the system clipboard (plain text). Before consent it behaves like an empty clipboard
// that keeps nothing: no text is read from it and nothing copied reaches it.
class AppClipboard final {
public:
    [[nodiscard]] static bool hasText();
    // The clipboard's text; empty before consent or when it holds none.
    [[nodiscard]] static QString text();
    // Copies the text; false, and nothing stored, before consent.
    static bool setText(const QString &text);
};
