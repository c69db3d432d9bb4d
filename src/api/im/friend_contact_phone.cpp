/*
 * Writes a contact's reference and number as a JSON object, without checking either.
 */
#include "api/im/friend_contact_phone.h"

#include "utils/json_read.h"

Json FriendContactPhone::toJson() const
{
    Json object = Json::object();
    object["client_ref"] = JsonRead::toStd(clientRef);
    object["phone"] = JsonRead::toStd(phone);
    return object;
}
