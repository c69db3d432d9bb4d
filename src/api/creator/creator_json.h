#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// The lenient value rules of the creator records. They never throw: a missing or odd field takes its default.
// Integers and flags are the feed records' rules: a fraction (42.0, "3.5") is no integer and the text "true" is no
// flag. Texts, objects, lists and dates are this family's own.
namespace CreatorJson {

// The field's text form as an integer, else the fallback.
[[nodiscard]] qint64 integer(const Json &object, std::string_view key, qint64 fallback = 0);
// The same parse; none instead of a fallback.
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, std::string_view key);
// True for the JSON true, the number 1 and any value whose text form is "1".
[[nodiscard]] bool flag(const Json &object, std::string_view key);
// The text form (numbers as decimal text); the default only for an absent or null field.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// The text form, or none for an absent or null field.
[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);
// A JSON object as it is; anything else an empty object.
[[nodiscard]] Json object(const Json &object, std::string_view key);
// The object elements of an array field; any non-array an empty list.
[[nodiscard]] QList<Json> objects(const Json &object, std::string_view key);
// A non-empty text form parsed as an ISO-8601 date-time; none when absent, empty or unparsable.
[[nodiscard]] std::optional<Instant> dateTime(const Json &object, std::string_view key);

} // namespace CreatorJson
