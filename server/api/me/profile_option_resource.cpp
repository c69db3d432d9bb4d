/*
 * Serves the occupation list and the region tree as fixed answers. The flat region rows are folded
 * into provinces, cities and districts once, at registration, and each handler keeps its own copy
 * of the finished JSON. Later requests therefore neither read ProfileOptions nor rebuild anything.
 */
#include "api/me/profile_option_resource.h"

#include "api/me/profile_options.h"
#include "core/server_context.h"
#include "http/api_router.h"

namespace {

// The child named by code under parent["children"], made when it is not there yet.
Json &regionChildOf(Json &parent, const std::string &code, const std::string &name)
{
    // Indexing creates the key as null when it is absent; looping over null does nothing and
    // push_back turns it into an array.
    Json &children = parent["children"];
    for (Json &child : children) {
        if (child.value("code", std::string()) == code)
            return child;
    }
    // The returned reference points into the array, so it holds only until a further child is
    // appended to the same parent.
    children.push_back(Json { { "code", code }, { "name", name }, { "children", Json::array() } });
    return children.back();
}

// Each row walks down from the root, reusing nodes that already exist: two rows with the same
// province and city but different districts give one province, one city and two districts. Order
// follows the first appearance of each code.
Json profileRegionTree(const Json &world)
{
    Json root = Json::object();
    root["children"] = Json::array();
    for (const Json &region : world.value("regions", Json::array())) {
        // These references stay valid through the iteration because each following call appends
        // only to a deeper array.
        Json &province = regionChildOf(root, region.value("province_code", std::string()), region.value("province_name", std::string()));
        Json &city = regionChildOf(province, region.value("city_code", std::string()), region.value("city_name", std::string()));
        Json &district = regionChildOf(city, region.value("district_code", std::string()), region.value("district_name", std::string()));
        // A district is a leaf, so the empty list that regionChildOf gave it is removed.
        district.erase("children");
    }
    Json data = Json::object();
    data["version"] = "2024";
    data["scope"] = "mainland";
    data["provinces"] = root["children"];
    return data;
}

} // namespace

void ProfileOptionResource::registerRoutes(ServerContext &context, const ProfileOptions &options)
{
    const Json occupations = options.world().value("occupations", Json::array());
    const Json regions = profileRegionTree(options.world());
    context.router.add("GET", v1(QStringLiteral("/profile-options/occupations")),
        [occupations](ApiRequest &) { return ApiReply::ok(occupations); });
    context.router.add("GET", v1(QStringLiteral("/profile-options/china-regions")),
        [regions](ApiRequest &) { return ApiReply::ok(regions); });
}
