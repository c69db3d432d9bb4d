#pragma once

#include "utils/json.h"

#include <QString>

#include <string_view>

// The lenient value rules of the community records: no key is required and no wrong type fails a record. Integers
// and flags are the feed records' rules.
namespace CommunityJson {

// The text form parsed as an integer: an optional sign and decimal digits, or a hexadecimal form with the
// prefix 0x, white space around it ignored; 0 for anything else (12.5, 12.0 and "abc" alike).
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);
// True for the JSON true, the number 1 and any value whose text form is "1"; "true" as text is false.
[[nodiscard]] bool flag(const Json &object, std::string_view key);
// The text form; the default for an absent or null field.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// A JSON object as it is; anything else an empty object.
[[nodiscard]] Json object(const Json &object, std::string_view key);

} // namespace CommunityJson
