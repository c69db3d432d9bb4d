/*
 * Reads single fields of a user record strictly and writes optional texts and lists back. Each
 * reader first goes through present(), which folds absent and null into one case, then checks the
 * type before taking the value, and leaves through fail() on a mismatch.
 */
#include "models/user/qn_user_json.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// Being noreturn, it lets callers use the value straight after the check. fail("id", "text") reads
// "QNUser field id must be text".
[[noreturn]] void fail(std::string_view key, const char *expected)
{
    throw JsonTypeError("QNUser field " + std::string(key) + " must be " + expected);
}

const Json *present(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && !value->is_null() ? value : nullptr;
}

} // namespace

namespace QNUserJson {

std::optional<QString> optionalText(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        fail(key, "text");
    return JsonRead::fromStd(value->get<std::string>());
}

QString requiredText(const Json &object, std::string_view key)
{
    // An empty text passes; only absent or null counts as missing.
    const auto value = optionalText(object, key);
    if (!value)
        fail(key, "present text");
    return *value;
}

bool boolean(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        fail(key, "a boolean");
    return value->get<bool>();
}

qint64 integer(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return 0;
    // Integers skip the double below, which would lose digits past 2^53, such as the last one of
    // 9007199254740993.
    if (value->is_number_integer())
        return value->get<qint64>();
    if (!value->is_number())
        fail(key, "a number");
    // 3.9 becomes 3 and -3.9 becomes -3. The bound lies just under 2^63 (about 9.223e18), because
    // casting a double outside the qint64 range is undefined.
    const double number = std::trunc(value->get<double>());
    if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
        fail(key, "a finite number");
    return static_cast<qint64>(number);
}

QStringList textList(const Json &object, std::string_view key)
{
    const Json *value = present(object, key);
    if (!value)
        return {};
    if (!value->is_array())
        fail(key, "a list");
    QStringList result;
    for (const Json &element : *value) {
        // A null inside the list is refused, although a null list reads as empty.
        if (!element.is_string())
            fail(key, "a list of texts");
        result.append(JsonRead::fromStd(element.get<std::string>()));
    }
    return result;
}

Json optionalText(const std::optional<QString> &value)
{
    return JsonRead::textOrNull(value);
}

Json textList(const QStringList &values)
{
    Json array = Json::array();
    for (const QString &value : values)
        array.push_back(JsonRead::toStd(value));
    return array;
}

} // namespace QNUserJson
