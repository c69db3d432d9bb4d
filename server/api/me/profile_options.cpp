/*
 * Answers lookups by code in a JSON document of regions and occupations held in memory. Each
 * lookup is a linear scan in document order that returns a copy of the first match, and a list
 * that is absent counts as empty.
 */
#include "api/me/profile_options.h"

// Anything but an object becomes an empty one, because value() on another JSON type would throw in
// the lookups.
ProfileOptions::ProfileOptions(Json world)
    : m_world(world.is_object() ? std::move(world) : Json::object())
{
}

// The district code alone selects the row; the province and city must then agree with it. A real
// district sent under the wrong city gives nullopt.
std::optional<Json> ProfileOptions::region(const QString &province, const QString &city, const QString &district) const
{
    const std::optional<Json> found = regionOfDistrict(district);
    if (!found || found->value("province_code", std::string()) != json::utf8(province)
        || found->value("city_code", std::string()) != json::utf8(city))
        return std::nullopt;
    return found;
}

std::optional<Json> ProfileOptions::regionOfDistrict(const QString &district) const
{
    for (const Json &region : m_world.value("regions", Json::array())) {
        if (region.value("district_code", std::string()) == json::utf8(district))
            return region;
    }
    return std::nullopt;
}

std::optional<QString> ProfileOptions::occupationName(const QString &code) const
{
    for (const Json &occupation : m_world.value("occupations", Json::array())) {
        if (occupation.value("code", std::string()) == json::utf8(code))
            return json::string(occupation, "name");
    }
    return std::nullopt;
}
