/*
 * Turns the field list into one compact JSON object; a name that occurs twice keeps its last
 * value.
 */
#include "services/auth/third_party_credential.h"

#include "utils/json.h"
#include "utils/json_read.h"

QString ThirdPartyCredential::encode() const
{
    Json object = Json::object();
    for (const auto &[name, value] : fields)
        object[JsonRead::toStd(name)] = JsonRead::toStd(value);
    return JsonRead::dumpCompact(object);
}
