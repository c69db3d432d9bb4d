/*
 * Reads fields of companion records by handing them to JsonRead's lenient readers and adding this
 * family's defaults. The field variants turn a missing key into null first, so each value reader
 * has one rule for both cases. Most odd input ends in a default. Exceptions are thrown for a
 * record without an id and for a nested list, or an element of one, that has the wrong type.
 */
#include "api/companion/companion_values.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

namespace {

constexpr QLatin1StringView kCompanionDefaultWorkflow("scheduled_service_v1");

} // namespace

QString companionText(const Json &value)
{
    return JsonRead::lenientText(value);
}

qint64 companionInt(const Json &value, qint64 fallback)
{
    return JsonRead::lenientParsedInt(value, fallback);
}

std::optional<Instant> companionDate(const Json &value)
{
    return JsonRead::lenientTrimmedInstant(value);
}

QStringList companionActions(const Json &value)
{
    return JsonRead::lenientStringElements(value);
}

QString companionTextField(const Json &json, std::string_view key)
{
    return companionText(JsonRead::fieldOrNull(json, key));
}

qint64 companionIntField(const Json &json, std::string_view key, qint64 fallback)
{
    return companionInt(JsonRead::fieldOrNull(json, key), fallback);
}

std::optional<Instant> companionDateField(const Json &json, std::string_view key)
{
    return companionDate(JsonRead::fieldOrNull(json, key));
}

QString companionFirstText(const Json &json, std::initializer_list<std::string_view> keys)
{
    // The search stops at the first non-null value even if its text is empty: with "a" holding ""
    // and "b" holding "x", the keys a, b give "".
    const Json *value = JsonRead::firstPresent(json, keys);
    return value ? companionText(*value) : QString();
}

QString companionId(const Json &json)
{
    const QString id = JsonRead::lenientText(json, "id");
    // The test is on the text form, so a numeric id 0 is accepted as "0".
    if (id.isEmpty())
        throw JsonFormatError("服务数据缺少标识");
    return id;
}

QStringList companionOrderActions(const Json &json)
{
    // Asks companionWorkflow instead of reading the field, so a record that names no workflow
    // counts as the default one and keeps its actions.
    if (companionWorkflow(json) != kCompanionDefaultWorkflow)
        return {};
    return companionActions(JsonRead::fieldOrNull(json, "allowed_actions"));
}

QString companionWorkflow(const Json &json)
{
    const QString workflow = JsonRead::lenientText(json, "workflow");
    return workflow.isEmpty() ? kCompanionDefaultWorkflow : workflow;
}

QString companionServiceType(const Json &json)
{
    const QString type = JsonRead::lenientText(json, "service_type");
    return type.isEmpty() ? QStringLiteral("shanghai_disney") : type;
}

void companionRequireNestedList(const Json &value, std::string_view key)
{
    // A null would throw here as well, so companionList has to return its empty list for null
    // before it calls this.
    if (!value.is_array())
        throw JsonTypeError("companion list " + std::string(key) + " is not a list");
}

const Json &companionObjectElement(const Json &element)
{
    return ApiDecoders::object(element);
}
