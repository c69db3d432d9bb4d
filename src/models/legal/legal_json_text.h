#pragma once

#include "utils/json.h"

#include <QString>

// Reads the texts of legal JSON objects. A text is a JSON string that is not empty and has no leading or
// trailing white space (Unicode White_Space or U+FEFF), so " prod" and "" are refused rather than trimmed.
namespace LegalJsonText {

[[nodiscard]] bool isText(const Json &value);

// The value under `key` as a text; otherwise the format error "Missing or invalid " followed by the key.
[[nodiscard]] QString require(const Json &object, const char *key);

[[nodiscard]] QString fromJsonString(const Json &value);

} // namespace LegalJsonText
