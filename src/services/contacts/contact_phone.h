#pragma once

#include <QString>

#include <optional>

// The rules for Chinese mainland mobile numbers read from an address book: only a normalised number is ever
// uploaded for matching, and no full number is ever shown.

// "+86" and the 11 digits, whatever blanks, hyphens, brackets or "+86"/"0086" prefix the number was written with;
// none for a landline, a foreign or a short number.
[[nodiscard]] std::optional<QString> normalizeContactPhone(const QString &raw);
// The first three and last four of the 11 digits around "****", or "号码已隐藏" when the number does not normalise.
[[nodiscard]] QString maskContactPhone(const QString &raw);
// The name that may be shown beside a match: empty when the contact was saved under its number, else the trimmed
// name with every mobile number in it masked.
[[nodiscard]] QString contactDisplayName(const QString &rawName);
