#pragma once

#include "utils/json.h"

#include <QString>

#include <optional>
#include <string_view>

// The strict field readers of the bookmark group records: the first broken rule fails the whole answer with a
// format error (a value of the wrong type where text or null is expected with a type error), never a default.
namespace BookmarkJson {

// A JSON boolean, else "响应 data 必须是布尔值".
[[nodiscard]] bool requireBool(const Json &object, std::string_view key);
// A non-empty string, else "必需标识或名称缺失".
[[nodiscard]] QString requireId(const Json &object, std::string_view key);
// A string; none when absent or null; any other type is a type error.
[[nodiscard]] std::optional<QString> optionalString(const Json &object, std::string_view key);
// The integer decoder's value; none when absent or null.
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, std::string_view key);
// The field, or a null value when absent.
[[nodiscard]] const Json &field(const Json &object, std::string_view key);

} // namespace BookmarkJson
