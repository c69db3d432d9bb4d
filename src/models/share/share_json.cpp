/*
 * Reads single share fields and replaces a missing one with the fallback, 0 or an empty object, so
 * callers need no null checks.
 */
#include "models/share/share_json.h"

#include "utils/json_read.h"
#include "utils/text.h"

QString ShareJson::text(const Json &object, std::string_view key, const QString &fallback)
{
    return JsonRead::optionalText(object, key).value_or(fallback);
}

qint64 ShareJson::integer(const Json &value)
{
    // A discarded value is what the JSON library gives for a failed parse without exceptions; it
    // counts as 0, like null.
    if (value.is_null() || value.is_discarded())
        return 0;
    return Text::parseDecimalInt(JsonRead::textForm(value)).value_or(0);
}

qint64 ShareJson::integer(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value ? integer(*value) : 0;
}

Json ShareJson::object(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && value->is_object() ? *value : Json::object();
}
