/*
 * Reads single fields of a JSON object and words the age of a post. The plain readers build on the
 * optional ones and put a default in at the end, 0 for integer and the caller's fallback for text,
 * so a caller that must tell absent from zero or empty needs the optional form. The age is
 * measured against the time passed in; no clock is read here.
 */
#include "api/home/home_json.h"

#include "utils/json_read.h"

#include <chrono>

std::optional<qint64> HomeJson::optionalInteger(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    // Booleans are turned away before parsing, so true can never come out as a number.
    if (!value || value->is_null() || value->is_boolean())
        return std::nullopt;
    return JsonRead::toParsedInt(*value);
}

qint64 HomeJson::integer(const Json &object, std::string_view key)
{
    return optionalInteger(object, key).value_or(0);
}

bool HomeJson::flag(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    return value->is_number() && JsonRead::numberEquals(object, key, 1);
}

QString HomeJson::text(const Json &object, std::string_view key, const QString &fallback)
{
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> HomeJson::optionalText(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    return JsonRead::textForm(*value);
}

QList<Json> HomeJson::objectList(const Json &object, std::string_view key)
{
    return JsonRead::lenientObjectList(object, key);
}

QString HomeJson::publishedLabel(const std::optional<QString> &publishedAt, Instant now)
{
    const QString justNow = QStringLiteral("刚刚发布");
    if (!publishedAt)
        return justNow;
    const std::optional<Instant> at = Instant::parseIso(*publishedAt);
    if (!at)
        return justNow;
    // The cast cuts toward zero, so 59 seconds give 0 minutes; a future time gives 0 or less and
    // ends in the same branch.
    const qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(now - *at).count();
    if (minutes < 1)
        return justNow;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    if (minutes < 24 * 60)
        return QString::number(minutes / 60) + QStringLiteral("小时前");
    // Division drops the remainder: 1439 minutes are still 23 hours, 1440 are 1 day, and 2879 are
    // still 1 day.
    return QString::number(minutes / (24 * 60)) + QStringLiteral("天前");
}
