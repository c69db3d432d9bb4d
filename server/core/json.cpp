#include "core/json.h"

#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Builds a document in one linear pass and refuses one nested past the limit as soon as its container opens.
// The library's own builder is not used: given a depth callback it walks the whole parent container at the end of
// every object, and an ordered object compares each new key with every key before it, so both cost the square of
// the number of siblings. Here each open object keeps an index of its keys once it has more than a few; a key
// given twice keeps its first place and takes its last value, as the library's builder does.
class JsonDocumentBuilder final {
public:
    [[nodiscard]] bool refused() const { return m_refused; }
    [[nodiscard]] Json take() { return std::move(m_root); }

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool value) { return put(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return put(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return put(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t &) { return put(Json(value)); }
    bool string(Json::string_t &value) { return put(Json(std::move(value))); }
    bool binary(Json::binary_t &value) { return put(Json(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t &name)
    {
        Open &object = m_open.back();
        auto &members = static_cast<Json::object_t::Container &>(object.value->get_ref<Json::object_t &>());
        std::size_t at = members.size();
        if (!object.index.empty()) {
            if (const auto found = object.index.find(name); found != object.index.end())
                at = found->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i) {
                if (members[i].first == name) {
                    at = i;
                    break;
                }
            }
        }
        if (at == members.size()) {
            members.emplace_back(name, Json());
            if (!object.index.empty())
                object.index.emplace(std::move(name), at);
            else if (members.size() > kLinearKeys) {
                for (std::size_t i = 0; i < members.size(); ++i)
                    object.index.emplace(members[i].first, i);
            }
        }
        m_slot = &members[at].second;
        return true;
    }

    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &)
    {
        m_refused = true;
        return false;
    }

private:
    // An object up to this many keys is searched key by key; a larger one through its index.
    static constexpr std::size_t kLinearKeys = 16;

    struct Open {
        Json *value = nullptr;
        std::unordered_map<std::string, std::size_t> index;
    };

    // Where the next value goes: the root, the slot its key made, or the end of the open array.
    Json *place(Json value)
    {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json &container = *m_open.back().value;
        if (container.is_array()) {
            auto &items = container.get_ref<Json::array_t &>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *m_slot = std::move(value);
        return std::exchange(m_slot, nullptr);
    }

    bool put(Json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(Json container)
    {
        // The containers already open are those above this one.
        if (m_open.size() >= std::size_t(json::kMaxDepth)) {
            m_refused = true;
            return false;
        }
        m_open.push_back(Open{place(std::move(container)), {}});
        return true;
    }

    bool close()
    {
        m_open.pop_back();
        return true;
    }

    Json m_root;
    // The containers being filled, outermost first; each lives in the one before it, which gets no other member
    // while it is open, so the pointers stay good.
    std::vector<Open> m_open;
    Json *m_slot = nullptr;
    bool m_refused = false;
};

} // namespace

namespace json {

std::optional<Json> parse(const QByteArray &bytes)
{
    JsonDocumentBuilder builder;
    const bool read = Json::sax_parse(bytes.begin(), bytes.end(), &builder, Json::input_format_t::json, true);
    if (!read || builder.refused())
        return std::nullopt;
    return std::optional<Json>(builder.take());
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
