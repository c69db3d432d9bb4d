/*
 * Reads a share's type and id leniently, so odd fields take their defaults.
 */
#include "models/share/share_target.h"

#include "utils/json_read.h"

ShareTarget ShareTarget::fromJson(const Json &object)
{
    ShareTarget target;
    target.type = JsonRead::lenientText(object, "type");
    target.id = JsonRead::lenientIntRefusingFloats(object, "id");
    return target;
}
