#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>
#include <string_view>

// The lenient value rules of the home answers ("/home" and the follow writes). None fails on a missing or odd
// value. Unlike the feed family, a flag here is true only for JSON true or the number 1.
namespace HomeJson {

// The field's text form as a whole decimal integer; none when absent or unparsable (12.5, "12a", true).
[[nodiscard]] std::optional<qint64> optionalInteger(const Json &object, std::string_view key);
[[nodiscard]] qint64 integer(const Json &object, std::string_view key);
// True only for JSON true or the number 1; the texts "true" and "1" are false.
[[nodiscard]] bool flag(const Json &object, std::string_view key);
// The text form; the fallback when absent or null.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// The text form, or none when absent or null.
[[nodiscard]] std::optional<QString> optionalText(const Json &object, std::string_view key);
// The object elements of a list field, in order; anything else gives the empty list.
[[nodiscard]] QList<Json> objectList(const Json &object, std::string_view key);

// "刚刚发布", "N分钟前", "N小时前" or "N天前" for the time since `publishedAt`; an absent, unparsable or future
// time is "刚刚发布".
[[nodiscard]] QString publishedLabel(const std::optional<QString> &publishedAt, Instant now);

} // namespace HomeJson
