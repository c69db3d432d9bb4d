/*
 * Reads single fields of a JSON record by type. Each reader goes through one lookup that turns an
 * absent field into a null value, so absent and null are treated alike: the required readers throw
 * for both, the optional ones return none.
 */
#include "api/bookmark/bookmark_json.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_type_error.h"

#include <string>

namespace {

const Json &bookmarkJsonNull()
{
    // One shared null for the whole program, so that the lookup can return a reference that
    // outlives the call.
    static const Json kNull;
    return kNull;
}

} // namespace

const Json &BookmarkJson::field(const Json &object, std::string_view key)
{
    // A value that is not an object has no fields, so each lookup in it gives null.
    if (!object.is_object())
        return bookmarkJsonNull();
    const auto found = object.find(std::string(key));
    return found == object.end() ? bookmarkJsonNull() : *found;
}

bool BookmarkJson::requireBool(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (!value.is_boolean())
        throw JsonFormatError("响应 data 必须是布尔值");
    return value.get<bool>();
}

QString BookmarkJson::requireId(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    // Testing the type first keeps get_ref from throwing the library's own exception.
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        throw JsonFormatError("必需标识或名称缺失");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<QString> BookmarkJson::optionalString(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (value.is_null())
        return std::nullopt;
    // Null was handled above, so another type is an error here and is not taken as none.
    if (!value.is_string())
        throw JsonTypeError(std::string(key) + " must be a string or null");
    return QString::fromStdString(value.get<std::string>());
}

std::optional<qint64> BookmarkJson::optionalInteger(const Json &object, std::string_view key)
{
    const Json &value = field(object, key);
    if (value.is_null())
        return std::nullopt;
    return ApiDecoders::integer(value);
}
