#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// Strict field readers of the user records: absent or null give the fallback, a value of another type
// throws JsonTypeError naming the field.
namespace QNUserJson {

[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);
[[nodiscard]] QString requiredText(const Json &object, std::string_view key);
[[nodiscard]] bool boolean(const Json &object, std::string_view key);
// Any JSON number, truncated toward zero.
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);
[[nodiscard]] QStringList textList(const Json &object, std::string_view key);
[[nodiscard]] Json optionalText(const std::optional<QString> &value);
[[nodiscard]] Json textList(const QStringList &values);

} // namespace QNUserJson
