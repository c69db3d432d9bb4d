/*
 * Decodes catalogue JSON leniently: a missing field becomes empty text, and an unusable option is
 * skipped without failing its category.
 */
#include "api/interests/interest_category.h"

#include "utils/json_read.h"

namespace {

QString textOf(const Json &json, const char *key)
{
    if (!json.is_object())
        return {};
    const auto found = json.find(key);
    if (found == json.end() || found->is_null())
        return {};
    return JsonRead::textForm(*found);
}

} // namespace

InterestOption InterestOption::fromJson(const Json &json)
{
    return InterestOption { textOf(json, "id"), textOf(json, "name") };
}

InterestCategory InterestCategory::fromJson(const Json &json)
{
    InterestCategory category { textOf(json, "code"), textOf(json, "name"), {} };
    // Both texts are already empty here, and InterestCatalogRepository drops the result because it
    // has no interests.
    if (!json.is_object())
        return category;
    const auto interests = json.find("interests");
    if (interests == json.end() || !interests->is_array())
        return category;
    for (const Json &element : *interests) {
        if (!element.is_object())
            continue;
        InterestOption option = InterestOption::fromJson(element);
        // An element with id 7 and name "Jazz" is kept with the id "7"; one with just the id is
        // skipped.
        if (!option.id.isEmpty() && !option.name.isEmpty())
            category.interests.append(std::move(option));
    }
    return category;
}
