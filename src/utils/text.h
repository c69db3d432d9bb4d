#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Text helpers. Limits are counted in the unit each rule names, so every unit has its own length;
// trimming and ordering follow the server's runtime, not QString's own trimmed() and locale rules.
namespace Text {

// Unicode White_Space plus U+FEFF (which pasted text often starts with). QString::trimmed() misses
// U+0085, U+1680, U+2000-U+200A, U+2028/9, U+202F, U+205F, U+3000 and U+FEFF.
[[nodiscard]] bool isTrimSpace(char32_t c);
[[nodiscard]] QString trim(const QString &text);
[[nodiscard]] QStringView trimView(QStringView text);
[[nodiscard]] bool isBlank(QStringView text);

// A decimal integer: optional sign and ASCII digits, surrounding white space ignored; overflow or any
// other character gives none.
[[nodiscard]] std::optional<qint64> parseDecimalInt(QStringView text);

[[nodiscard]] qsizetype utf16Length(QStringView text);
// A lone surrogate counts as one code point.
[[nodiscard]] qsizetype codePointLength(QStringView text);
// User-perceived characters (extended grapheme clusters): a flag, a family emoji or "e" with a
// combining accent count as one.
[[nodiscard]] qsizetype graphemeLength(const QString &text);
// Start offsets of every grapheme cluster, followed by the text's length. A flag stays one cluster also after
// an emoji ZWJ sequence, which Qt 6.4's own boundary finder splits.
[[nodiscard]] QList<int> graphemeBoundaries(const QString &text);
// Bytes of QString::toUtf8() (which writes a lone surrogate as "?"), without building it.
[[nodiscard]] qsizetype utf8Length(QStringView text);

// The character an avatar shows for a name: the first grapheme of the trimmed name that starts with a letter
// (ideographs included), a digit or a pictograph (an emoji, a flag), so that markup or punctuation in front of a
// name ("<b>", "《") is passed over; the first grapheme when there is none; empty for a blank name.
[[nodiscard]] QString avatarInitial(const QString &name);

// The first `count` graphemes / code points; never splits a cluster or a surrogate pair.
[[nodiscard]] QString truncateGraphemes(const QString &text, qsizetype count);
[[nodiscard]] QString truncateCodePoints(const QString &text, qsizetype count);

// Ordering by UTF-16 code units (what the server sorts by), as -1, 0 or 1. Differs from code point
// order for characters above U+FFFF versus U+E000-U+FFFF.
[[nodiscard]] int compareCodeUnits(QStringView a, QStringView b);
struct CodeUnitLess {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return compareCodeUnits(a, b) < 0; }
};

// One path segment of a URL: UTF-8, every byte but A-Z a-z 0-9 - . _ ~ as %XX, so "/", "?", "#",
// "%" and "+" cannot leave the segment; "." and ".." as a whole segment become "%2E" and "%2E%2E"
// so that a server id can never walk up the path.
[[nodiscard]] QString encodePathSegment(QStringView text);
// The encodeURIComponent set: also keeps ! ' ( ) *.
[[nodiscard]] QString encodeUriComponent(QStringView text);
// Decodes %XX escapes as UTF-8 (malformed bytes become U+FFFD); a "%" not followed by two hex
// digits stays as it is, and "+" stays "+".
[[nodiscard]] QString decodePercent(QStringView text);

// A count as posts and communities show it: below 1000 the number, up to 9999 thousands with one
// decimal and "k" (1000 gives "1.0k"), above that ten-thousands with one decimal and "万" (12345 gives "1.2万").
[[nodiscard]] QString compactCount(qint64 count);

} // namespace Text
