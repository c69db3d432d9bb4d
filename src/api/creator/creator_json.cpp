/*
 * Gives creator records one set of field readers, each a thin layer over JsonRead that settles
 * what a missing or odd field becomes. The variants with a fallback are built on the ones that
 * return none.
 */
#include "api/creator/creator_json.h"

#include "utils/json_read.h"

namespace CreatorJson {

qint64 integer(const Json &object, std::string_view key, qint64 fallback)
{
    // A field that holds 0 stays 0; the fallback stands in only when no integer could be read.
    return JsonRead::toParsedInt(object, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const Json &object, std::string_view key)
{
    return JsonRead::toParsedInt(object, key);
}

bool flag(const Json &object, std::string_view key)
{
    return JsonRead::lenientTrueOrOneText(object, key);
}

QString text(const Json &object, std::string_view key, const QString &fallback)
{
    // An empty text in the field is a value and wins over the fallback.
    return optionalText(object, key).value_or(fallback);
}

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    return JsonRead::optionalText(object, key);
}

Json object(const Json &object, std::string_view key)
{
    return JsonRead::lenientObject(object, key);
}

QList<Json> objects(const Json &object, std::string_view key)
{
    return JsonRead::lenientObjectList(object, key);
}

std::optional<Instant> dateTime(const Json &object, std::string_view key)
{
    const std::optional<QString> form = JsonRead::optionalText(object, key);
    // An empty text counts as no date and does not reach the parser.
    if (!form || form->isEmpty())
        return std::nullopt;
    return Instant::parseIso(*form);
}

} // namespace CreatorJson
