/*
 * Reads one join request. Without a source it counts as the applicant's own, so isMemberInvite()
 * is false, and without a status it counts as pending.
 */
#include "models/chat/chat_group_join_application.h"

#include "utils/json_read.h"

ChatGroupJoinApplication ChatGroupJoinApplication::fromJson(const Json &object)
{
    ChatGroupJoinApplication application;
    application.id = JsonRead::lenientParsedInt(object, "id");
    application.userId = JsonRead::lenientParsedInt(object, "user_id");
    // A general word for an applicant stands in for a missing nickname.
    application.nickname = JsonRead::lenientText(object, "nickname", QStringLiteral("申请人"));
    application.applicationMessage = JsonRead::lenientText(object, "application_message");
    application.status = JsonRead::lenientText(object, "status", QStringLiteral("pending"));
    application.requestSource = JsonRead::lenientText(object, "request_source", QStringLiteral("self"));
    return application;
}
