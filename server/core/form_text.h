#pragma once

#include <QString>

// Texts that users type into the client's forms, measured as those forms measure them against their limits and
// show under the field: in user-perceived characters (extended grapheme clusters), so an emoji of several code
// points, a family joined of several emoji, a flag or a letter with its accents is one.
namespace formText {

[[nodiscard]] qsizetype length(const QString &text);

} // namespace formText
