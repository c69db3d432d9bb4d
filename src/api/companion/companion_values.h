#pragma once

#include "utils/instant.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>

// The lenient readers every companion record is decoded with (also used by the booking, order and staff
// screens for records of their own). A missing key and a JSON null are the same thing throughout.

// The field of a record, or a JSON null when the record is no object or lacks the key.
[[nodiscard]] const Json &companionField(const Json &json, std::string_view key);

// "" for null; otherwise the value's text form (numbers in decimal, booleans as true or false).
[[nodiscard]] QString companionText(const Json &value);
// none for null; otherwise companionText.
[[nodiscard]] std::optional<QString> companionOptionalText(const Json &value);
// An integer as it is; anything else its text form parsed as a decimal integer (white space and a sign allowed,
// "0x" reads hexadecimal); fallback when that fails, fractions such as 12.5 or 12.0 included.
[[nodiscard]] qint64 companionInt(const Json &value, qint64 fallback = 0);
// none for null; otherwise companionInt.
[[nodiscard]] std::optional<qint64> companionOptionalInt(const Json &value);
// True only for the JSON boolean true.
[[nodiscard]] bool companionBool(const Json &value);
// The text form of the record's "id"; a missing, null or empty id throws the format error "服务数据缺少标识".
[[nodiscard]] QString companionId(const Json &json);
// The ISO-8601 instant of the value's text form (a time without zone is local time); none for null or junk.
[[nodiscard]] std::optional<Instant> companionDate(const Json &value);
// The text elements of a list, in order; anything but a list gives an empty list.
[[nodiscard]] QStringList companionActions(const Json &value);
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
    const Json &value = companionField(json, key);
    if (value.is_null())
        return items;
    companionRequireNestedList(value, key);
    items.reserve(qsizetype(value.size()));
    for (const Json &element : value)
        items.append(reader(companionObjectElement(element)));
    return items;
}
