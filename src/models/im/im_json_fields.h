#pragma once

#include "utils/json.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <string_view>

// Small JSON readers shared by the share and metadata formats of the chat records.
namespace ImJsonFields {

// A JSON number equal to `expected` (1 and 1.0 alike); a text holding the number does not count.
[[nodiscard]] bool numberEquals(const Json &object, std::string_view key, qint64 expected);
// The field when it is a JSON string.
[[nodiscard]] std::optional<QString> string(const Json &object, std::string_view key);
// "scheme://host" as browsers write an origin, brackets kept around an IPv6 host.
[[nodiscard]] QString originOf(const QUrl &url);

} // namespace ImJsonFields
