/*
 * Reads single fields out of a JSON object, with a fallback wherever the field is missing or of
 * the wrong kind. The integer and flag readers build on the text reader, so a JSON value and its
 * quoted spelling are treated alike.
 */
#include "api/mine/mine_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

namespace MineJson {

Json object(const Json &container, std::string_view key)
{
    const Json *value = JsonRead::find(container, key);
    // The result is a copy, so it may outlive the container.
    return value && value->is_object() ? *value : Json::object();
}

QList<Json> objectList(const Json &container, std::string_view key)
{
    QList<Json> items;
    const Json *value = JsonRead::find(container, key);
    if (!value || !value->is_array())
        return items;
    for (const Json &element : *value) {
        if (element.is_object())
            items.append(element);
    }
    return items;
}

QStringList textList(const Json &container, std::string_view key)
{
    QStringList items;
    const Json *value = JsonRead::find(container, key);
    if (!value || !value->is_array())
        return items;
    // The result keeps the array's length and positions: ["a", null] gives two items, the second
    // the text "null".
    for (const Json &element : *value)
        items.append(JsonRead::textForm(element));
    return items;
}

std::optional<QString> text(const Json &container, std::string_view key)
{
    return JsonRead::optionalText(container, key);
}

qint64 integer(const Json &container, std::string_view key)
{
    const std::optional<QString> value = text(container, key);
    // Missing and unparsable both end as 0, so a caller cannot tell either from a real 0.
    return value ? Text::parseDecimalInt(*value).value_or(0) : 0;
}

bool flag(const Json &container, std::string_view key)
{
    const std::optional<QString> value = text(container, key);
    return value && value->compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

} // namespace MineJson
