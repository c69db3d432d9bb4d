/*
 * Gives community decoders one set of lenient field readers by forwarding each to a shared JSON
 * helper, so a change in those helpers changes how community records are read.
 */
#include "api/community/community_json.h"

#include "utils/json_read.h"

namespace CommunityJson {

qint64 integer(const Json &object, std::string_view key)
{
    return JsonRead::lenientParsedInt(object, key);
}

bool flag(const Json &object, std::string_view key)
{
    return JsonRead::lenientTrueOrOneText(object, key);
}

QString text(const Json &object, std::string_view key, const QString &fallback)
{
    return JsonRead::optionalText(object, key).value_or(fallback);
}

Json object(const Json &object, std::string_view key)
{
    return JsonRead::lenientObject(object, key);
}

} // namespace CommunityJson
