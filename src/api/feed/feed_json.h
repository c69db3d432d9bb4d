#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <optional>
#include <string_view>

// The lenient value rules of the feed records (posts, comments, authors, topics and their pages). None of them
// fails: a missing key and a JSON null are the same thing, and an ill-typed value gives the field's default. They
// differ in small points from the rules of other record families (a flag here is also true for the text "1").
namespace FeedJson {

// The value when it is an object, else an empty object, so every key read from it is missing.
[[nodiscard]] const Json &objectView(const Json &value);
// The field, or nullptr when it is missing or null.
[[nodiscard]] const Json *present(const Json &object, std::string_view key);
// The object view of a field (an empty object when it is missing or no object).
[[nodiscard]] const Json &objectField(const Json &object, std::string_view key);
// The first of the keys whose value is present, or nullptr.
[[nodiscard]] const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys);

// The text form (numbers and booleans as text); the fallback when missing or an array or object.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// The text form; none when missing or empty (white space alone is text).
[[nodiscard]] std::optional<QString> optionalText(const Json &value);
[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);
// The trimmed text form; "" when missing.
[[nodiscard]] QString imageUrl(const Json &object, std::string_view key);
// The first candidate whose trimmed text form is not empty, trimmed; "" when none is.
[[nodiscard]] QString firstImageUrl(const Json &object, std::initializer_list<std::string_view> keys);

// True for JSON true, the number 1 (1 or 1.0) and a value whose text form is "1"; the text "true" is false.
[[nodiscard]] bool flag(const Json &value);
[[nodiscard]] bool flag(const Json &object, std::string_view key);

// The text form as a 64-bit integer: optional sign, blanks around ignored, "0x" read as hexadecimal. None when
// missing or unparsable: 12.5, 12.0 (its text form has a fraction), a word and a boolean all fail.
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &value);
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, std::string_view key);
[[nodiscard]] qint64 integer(const Json &value);
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);

// The text of a server integer parsed as above; exposed for the readers of route and query ids.
[[nodiscard]] std::optional<qint64> parseInteger(const QString &text);

} // namespace FeedJson
