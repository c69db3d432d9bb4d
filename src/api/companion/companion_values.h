#pragma once

#include "utils/instant.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// The companion records' own rules over JsonRead's lenient readers: the record id, the workflow defaults and the
// nested lists. A missing key and a JSON null are the same thing throughout.

// The empty text for null, else the value's text form (7 gives "7", true gives "true").
[[nodiscard]] QString companionText(const Json &value);
// An integer as it is; any other value's text form as a decimal (or "0x" hexadecimal) integer with white space
// and a sign allowed; the fallback otherwise, also for null and for fractions (12.5, 12.0).
[[nodiscard]] qint64 companionInt(const Json &value, qint64 fallback = 0);
// None for null, else the value's text parsed as an ISO-8601 date or date-time (no zone means local time).
[[nodiscard]] std::optional<Instant> companionDate(const Json &value);
// The text elements of a list, in order; anything but a list is empty.
[[nodiscard]] QStringList companionActions(const Json &value);

// The readers above applied to a record's field (a missing key reads as null).
[[nodiscard]] QString companionTextField(const Json &json, std::string_view key);
[[nodiscard]] qint64 companionIntField(const Json &json, std::string_view key, qint64 fallback = 0);
[[nodiscard]] std::optional<Instant> companionDateField(const Json &json, std::string_view key);
// The text of the first of the keys that holds a non-null value, "" when none does.
[[nodiscard]] QString companionFirstText(const Json &json, std::initializer_list<std::string_view> keys);

// The text form of the record's "id"; a missing, null or empty id throws the format error "服务数据缺少标识".
[[nodiscard]] QString companionId(const Json &json);
// The record's "allowed_actions", kept only for the workflow "scheduled_service_v1".
[[nodiscard]] QStringList companionOrderActions(const Json &json);
// "workflow", "scheduled_service_v1" when empty.
[[nodiscard]] QString companionWorkflow(const Json &json);
// "service_type", "shanghai_disney" when empty.
[[nodiscard]] QString companionServiceType(const Json &json);

// The elements of a nested list key: missing or null is empty, another value throws a type error, every element
// must be an object (the shared object decoder's format error otherwise).
template<typename Reader> [[nodiscard]] auto companionList(const Json &json, std::string_view key, Reader reader);

void companionRequireNestedList(const Json &value, std::string_view key);
[[nodiscard]] const Json &companionObjectElement(const Json &element);

template<typename Reader> auto companionList(const Json &json, std::string_view key, Reader reader)
{
    using Item = std::decay_t<decltype(reader(std::declval<const Json &>()))>;
    QList<Item> items;
    const Json &value = JsonRead::fieldOrNull(json, key);
    if (value.is_null())
        return items;
    companionRequireNestedList(value, key);
    items.reserve(qsizetype(value.size()));
    for (const Json &element : value)
        items.append(reader(companionObjectElement(element)));
    return items;
}
