#pragma once

#include "utils/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// The lenient readers of the version 2 profile envelope and the records built from it: every reader has a default,
// so a missing or mistyped key never fails a decode.
namespace MineJson {

// The field when it is an object, else an empty object.
[[nodiscard]] Json object(const Json &container, std::string_view key);
// The object elements of an array field, others skipped.
[[nodiscard]] QList<Json> objectList(const Json &container, std::string_view key);
// The text form of every element of an array field, nothing skipped (null becomes "null").
[[nodiscard]] QStringList textList(const Json &container, std::string_view key);
// The text form; absent or null is none.
[[nodiscard]] std::optional<QString> text(const Json &container, std::string_view key);
// The text form parsed as a whole decimal integer, else 0 (so 42.0 and "4.2" give 0).
[[nodiscard]] qint64 integer(const Json &container, std::string_view key);
// True only for true or a text form spelling "true" in any case; 1 is false.
[[nodiscard]] bool flag(const Json &container, std::string_view key);

} // namespace MineJson
