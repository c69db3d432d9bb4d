#pragma once

#include <QRegularExpression>
#include <QString>

// Whole-string matching. PCRE2's "$" also matches before a final "\n", so "^abc$" accepts "abc\n";
// every full match (above all those guarding paths, ids and URLs) goes through here instead.
// Note: "\s" and "\w" are ASCII-only unless the pattern has UseUnicodePropertiesOption (U+3000!).
namespace Regex {

// True when the whole of `text` matches `pattern`, with no trailing newline let through.
[[nodiscard]] bool fullMatch(const QRegularExpression &pattern, const QString &text);

// The pattern wrapped as \A(?:pattern)\z with the same options; compiled once per thread and pattern.
[[nodiscard]] QRegularExpression anchored(
    const QString &pattern, QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

} // namespace Regex
