#pragma once

#include <QString>

namespace MediaType {

// type "/" subtype with optional parameters, as RFC 9110 spells a media type (already trimmed).
[[nodiscard]] bool isValid(const QString &text);

} // namespace MediaType
