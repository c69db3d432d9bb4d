#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

// The lenient field rules every chat group record shares. None of them fails: a missing or ill-typed key
// gives the field's default, so one odd field never costs the user a whole group.
namespace ChatGroupJson {

// The text form; absent or null give the fallback. Not trimmed.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// The text form, or none when absent, null or empty. Not trimmed.
[[nodiscard]] std::optional<QString> stringOrNull(const Json &value);
[[nodiscard]] std::optional<QString> stringOrNull(const Json &object, std::string_view key);
// The trimmed text form, or none when absent or blank.
[[nodiscard]] std::optional<QString> nullableString(const Json &object, std::string_view key);
// The text form as a 64-bit integer (sign, decimal or "0x" hexadecimal digits, blanks around ignored);
// 0 when absent, out of range or unparsable: 3.5, 3.0 and true all give 0.
[[nodiscard]] qint64 integer(const Json &value);
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);
// True only for the JSON value true.
[[nodiscard]] bool trueOnly(const Json &object, std::string_view key);
// True for the JSON value true or the number 1 (the text "1" is false).
[[nodiscard]] bool trueOrOne(const Json &object, std::string_view key);
// The text form parsed as ISO-8601 (a time without an offset is local); none when absent or unparsable.
[[nodiscard]] std::optional<Instant> time(const Json &value);
[[nodiscard]] std::optional<Instant> time(const Json &object, std::string_view key);
// The first of the keys whose value is present and not null, or nullptr.
[[nodiscard]] const Json *firstPresent(const Json &object, std::initializer_list<std::string_view> keys);
// "群聊(N人)" with the current member count in place of N for a generated name; "社群" without a name.
[[nodiscard]] QString displayName(const Json &object, qint64 memberCount);

} // namespace ChatGroupJson
