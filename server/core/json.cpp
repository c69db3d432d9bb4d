#include "core/json.h"

namespace json {

std::optional<Json> parse(const QByteArray &bytes)
{
    Json value = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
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
        return it->get<qint64>();
    if (it->is_number_float()) {
        const double value = it->get<double>();
        if (value == static_cast<double>(static_cast<qint64>(value)))
            return static_cast<qint64>(value);
        return std::nullopt;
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
    if (it->is_number_integer()) {
        const qint64 value = it->get<qint64>();
        if (value == 0 || value == 1)
            return value == 1;
    }
    if (it->is_string()) {
        const std::string value = it->get<std::string>();
        if (value == "true" || value == "false")
            return value == "true";
    }
    return std::nullopt;
}

} // namespace json
