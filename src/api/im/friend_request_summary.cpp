/*
 * Decodes one friend request from its JSON object, using the same text fallbacks as the friend
 * list.
 */
#include "api/im/friend_request_summary.h"

#include "api/im/friend_summary.h"
#include "utils/json_read.h"

FriendRequestSummary FriendRequestSummary::fromJson(const Json &object)
{
    FriendRequestSummary request;
    request.id = JsonRead::lenientIntRefusingFloats(object, "id");
    request.requesterUserId = JsonRead::lenientIntRefusingFloats(object, "requester_user_id");
    request.receiverUserId = JsonRead::lenientIntRefusingFloats(object, "receiver_user_id");
    request.counterpartNickname = FriendJson::text(object, "counterpart_nickname", FriendJson::defaultNickname());
    request.counterpartAvatarUrl = FriendJson::text(object, "counterpart_avatar_url");
    request.requestMessage = FriendJson::text(object, "request_message");
    // A missing or null status counts as "pending", so isPending() is true for such a request; a
    // status text this client does not know is kept as it came.
    request.status = FriendJson::text(object, "status", QStringLiteral("pending"));
    return request;
}
