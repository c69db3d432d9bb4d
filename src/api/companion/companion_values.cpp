#include "api/companion/companion_values.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/json_type_error.h"

namespace {

const QString kCompanionDefaultWorkflow = QStringLiteral("scheduled_service_v1");
const QString kCompanionDefaultServiceType = QStringLiteral("shanghai_disney");

std::optional<qint64> parseCompanionInteger(const QString &raw)
{
    QString text = raw.trimmed();
    bool negative = false;
    if (text.startsWith(u'+') || text.startsWith(u'-')) {
        negative = text.startsWith(u'-');
        text = text.mid(1);
    }
    if (text.isEmpty() || !(text.at(0).isDigit()))
        return std::nullopt;
    int base = 10;
    if (text.size() > 2 && text.at(0) == u'0' && (text.at(1) == u'x' || text.at(1) == u'X')) {
        base = 16;
        text = text.mid(2);
    }
    bool ok = false;
    const qulonglong magnitude = text.toULongLong(&ok, base);
    if (!ok || text.contains(u' ') || text.startsWith(u'+') || text.startsWith(u'-'))
        return std::nullopt;
    constexpr qulonglong kMaxMagnitude = qulonglong(std::numeric_limits<qint64>::max());
    if (!negative && magnitude > kMaxMagnitude)
        return std::nullopt;
    if (negative && magnitude > kMaxMagnitude + 1)
        return std::nullopt;
    return negative ? qint64(0ULL - magnitude) : qint64(magnitude);
}

} // namespace

const Json &companionField(const Json &json, std::string_view key)
{
    static const Json kNull;
    const Json *value = JsonRead::find(json, key);
    return value ? *value : kNull;
}

QString companionText(const Json &value)
{
    if (value.is_null())
        return {};
    return JsonRead::textForm(value);
}

std::optional<QString> companionOptionalText(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return companionText(value);
}

qint64 companionInt(const Json &value, qint64 fallback)
{
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() && value.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            return fallback;
        return value.get<qint64>();
    }
    if (value.is_null() || value.is_number_float())
        return fallback;
    return parseCompanionInteger(JsonRead::textForm(value)).value_or(fallback);
}

std::optional<qint64> companionOptionalInt(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return companionInt(value);
}

bool companionBool(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

QString companionId(const Json &json)
{
    const QString id = companionText(companionField(json, "id"));
    if (id.isEmpty())
        throw JsonFormatError("服务数据缺少标识");
    return id;
}

std::optional<Instant> companionDate(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return Instant::parseIso(JsonRead::textForm(value).trimmed());
}

QStringList companionActions(const Json &value)
{
    QStringList actions;
    if (!value.is_array())
        return actions;
    for (const Json &element : value) {
        if (element.is_string())
            actions.append(JsonRead::fromStd(element.get<std::string>()));
    }
    return actions;
}

QStringList companionOrderActions(const Json &json)
{
    if (companionWorkflow(json) != kCompanionDefaultWorkflow)
        return {};
    return companionActions(companionField(json, "allowed_actions"));
}

QString companionWorkflow(const Json &json)
{
    const QString workflow = companionText(companionField(json, "workflow"));
    return workflow.isEmpty() ? kCompanionDefaultWorkflow : workflow;
}

QString companionServiceType(const Json &json)
{
    const QString type = companionText(companionField(json, "service_type"));
    return type.isEmpty() ? kCompanionDefaultServiceType : type;
}

void companionRequireNestedList(const Json &value, std::string_view key)
{
    if (!value.is_array())
        throw JsonTypeError("companion list " + std::string(key) + " is not a list");
}

const Json &companionObjectElement(const Json &element)
{
    return ApiDecoders::object(element);
}
