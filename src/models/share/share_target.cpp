#include "models/share/share_target.h"

#include "models/share/share_json.h"

ShareTarget ShareTarget::fromJson(const Json &object)
{
    ShareTarget target;
    target.type = ShareJson::text(object, "type");
    target.id = ShareJson::integer(object, "id");
    return target;
}
