#pragma once

#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// The strict field rules of the publication records; each failure is a JsonFormatError naming the field.
namespace PostPublicationFields {

// True only for the JSON boolean true.
[[nodiscard]] bool isTrue(const Json &object, std::string_view key);
// A JSON string; missing, null or another type throws.
[[nodiscard]] QString text(const Json &object, std::string_view key);
// A JSON array of strings, in order.
[[nodiscard]] QStringList textList(const Json &object, std::string_view key);
// A JSON number truncated toward zero; a text, a non-finite or out-of-range number throws.
[[nodiscard]] qint64 truncatedNumber(const Json &object, std::string_view key);
// The value's text form as a whole decimal integer (42 and "42"); none for anything else.
[[nodiscard]] std::optional<qint64> decimalOrNone(const Json &object, std::string_view key);

// Whether the text can travel as an HTTP header value unchanged: printable ASCII or tabs, not empty, no white
// space at either end. Control characters (CR and LF above all) would split or end the header.
[[nodiscard]] bool isHeaderValue(const QString &text);

} // namespace PostPublicationFields
