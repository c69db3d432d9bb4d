#pragma once

#include <QString>

#include <optional>

// ISO 8601 date-times as legal releases write them: a date ("2025-03-01" or "20250301"), optionally followed by
// "T" or a space and a time (hours, minutes, seconds, a fraction), optionally followed by "Z" or an offset.
// A text without a zone is local time. Fields out of range (month 13, 30 February, hour 24) are refused.
namespace LegalTime {

// Microseconds since the Unix epoch; digits of the fraction past the sixth are dropped.
[[nodiscard]] std::optional<qint64> parseIso8601Micros(const QString &text);

} // namespace LegalTime
