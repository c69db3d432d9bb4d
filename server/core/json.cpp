#include "core/json.h"

#include <cmath>
#include <limits>

namespace json {

std::optional<Json> parse(const QByteArray &bytes)
{
    // The callback sees each container open at the depth of its parent; refusing it there keeps what lies deeper
    // out of the value, and the flag turns the whole document down.
    bool tooDeep = false;
    const Json::parser_callback_t limitDepth = [&tooDeep](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
            && depth >= kMaxDepth) {
            tooDeep = true;
            return false;
        }
        return !tooDeep;
    };
    Json value = Json::parse(bytes.begin(), bytes.end(), limitDepth, false);
    if (tooDeep || value.is_discarded())
        return std::nullopt;
    return std::optional<Json>(std::move(value));
}

std::optional<qint64> exactInteger(const Json &value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.get<quint64>();
        if (number > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

std::optional<QString> string(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return text(it->get<std::string>());
}

std::optional<qint64> integer(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_number_integer())
        return exactInteger(*it);
    if (it->is_number_float()) {
        // Only a whole number inside the 64-bit range converts: casting any other double is undefined. 2^63 is
        // exact as a double and already one past the range.
        const double value = it->get<double>();
        constexpr double kLimit = 9223372036854775808.0;
        if (!(value >= -kLimit && value < kLimit) || value != std::trunc(value))
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    if (it->is_string()) {
        bool ok = false;
        const qint64 value = text(it->get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

std::optional<bool> boolean(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>();
    if (const std::optional<qint64> value = exactInteger(*it); value && (*value == 0 || *value == 1))
        return *value == 1;
    if (it->is_string()) {
        const std::string value = it->get<std::string>();
        if (value == "true" || value == "false")
            return value == "true";
    }
    return std::nullopt;
}

} // namespace json
