#pragma once

#include <QString>

// Text rules shared by the chat records' readers and writers. Lengths here are Unicode code points.
namespace ImText {

// The text when it has at most `limit` code points, else its first `limit` - 1 code points and "…", so that
// a shortened text has exactly `limit`.
[[nodiscard]] QString shorten(const QString &text, qsizetype limit);

// C0 and C1 controls, DEL, and the bidirectional marks and overrides (U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069) that could disguise a shown text.
[[nodiscard]] bool isUnsafeDisplayCharacter(char32_t c);

// Each unsafe character replaced by a space, or deleted when `replacement` is none.
[[nodiscard]] QString replaceUnsafe(const QString &text, QChar replacement);
[[nodiscard]] QString removeUnsafe(const QString &text);

} // namespace ImText
