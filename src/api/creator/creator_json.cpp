#include "api/creator/creator_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace CreatorJson {

qint64 integer(const Json &object, std::string_view key, qint64 fallback)
{
    return optionalInteger(object, key).value_or(fallback);
}

std::optional<qint64> optionalInteger(const Json &object, std::string_view key)
{
    // Through the text form, so a JSON 42.0 reads "42.0" and is refused rather than truncated.
    const std::optional<QString> form = JsonRead::optionalText(object, key);
    if (!form)
        return std::nullopt;
    return Text::parseDecimalInt(*form);
}

bool flag(const Json &object, std::string_view key)
{
    const Json *field = JsonRead::find(object, key);
    if (!field)
        return false;
    if (field->is_boolean())
        return field->get<bool>();
    if (field->is_number())
        return JsonRead::numberEquals(object, key, 1);
    return JsonRead::textForm(*field) == QLatin1String("1");
}

QString text(const Json &object, std::string_view key, const QString &fallback)
{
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
    if (!form || form->isEmpty())
        return std::nullopt;
    return Instant::parseIso(*form);
}

} // namespace CreatorJson
