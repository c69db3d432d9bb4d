#pragma once

#include "utils/json.h"

#include <QString>

#include <string_view>

// The lenient field rules the share records share.
namespace ShareJson {

// The value's text form; `fallback` only when the key is absent or null.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// The value's text form parsed as a whole decimal integer; 0 for anything else (3.0 included).
[[nodiscard]] qint64 integer(const Json &value);
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);
// A copy of the field when it is an object; otherwise an empty object.
[[nodiscard]] Json object(const Json &object, std::string_view key);

} // namespace ShareJson
