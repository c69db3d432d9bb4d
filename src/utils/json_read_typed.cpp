#include "utils/json_read.h"

#include <cmath>
#include <string>

namespace JsonRead {

namespace {

[[noreturn]] void throwTypedFieldError(std::string_view key, const char *expected)
{
    throw JsonTypeError("field \"" + std::string(key) + "\" must be " + expected);
}

// The field, or nullptr when it is absent or null.
const Json *typedField(const Json &object, std::string_view key)
{
    const Json *field = find(object, key);
    return field && !field->is_null() ? field : nullptr;
}

} // namespace

std::optional<QString> typedOptionalString(const Json &object, std::string_view key)
{
    const Json *field = typedField(object, key);
    if (!field)
        return std::nullopt;
    if (!field->is_string())
        throwTypedFieldError(key, "text");
    return fromStd(field->get_ref<const std::string &>());
}

QString typedRequiredString(const Json &object, std::string_view key)
{
    const std::optional<QString> text = typedOptionalString(object, key);
    if (!text)
        throwTypedFieldError(key, "present text");
    return *text;
}

bool typedBool(const Json &object, std::string_view key)
{
    const Json *field = typedField(object, key);
    if (!field)
        return false;
    if (!field->is_boolean())
        throwTypedFieldError(key, "a boolean");
    return field->get<bool>();
}

qint64 typedTruncatedInt(const Json &object, std::string_view key)
{
    const Json *field = typedField(object, key);
    if (!field)
        return 0;
    if (field->is_number_integer())
        return field->get<qint64>();
    if (!field->is_number())
        throwTypedFieldError(key, "a number");
    const double number = std::trunc(field->get<double>());
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        throwTypedFieldError(key, "a finite number");
    return static_cast<qint64>(number);
}

QStringList typedStringList(const Json &object, std::string_view key)
{
    const Json *field = typedField(object, key);
    if (!field)
        return {};
    if (!field->is_array())
        throwTypedFieldError(key, "a list");
    QStringList texts;
    for (const Json &element : *field) {
        if (!element.is_string())
            throwTypedFieldError(key, "a list of texts");
        texts.append(fromStd(element.get_ref<const std::string &>()));
    }
    return texts;
}

} // namespace JsonRead
