#include "models/chat/chat_group_join_application.h"

#include "models/chat/chat_group_json.h"

ChatGroupJoinApplication ChatGroupJoinApplication::fromJson(const Json &object)
{
    using namespace ChatGroupJson;
    ChatGroupJoinApplication application;
    application.id = integer(object, "id");
    application.userId = integer(object, "user_id");
    application.nickname = text(object, "nickname", QStringLiteral("申请人"));
    application.applicationMessage = text(object, "application_message");
    application.status = text(object, "status", QStringLiteral("pending"));
    application.requestSource = text(object, "request_source", QStringLiteral("self"));
    return application;
}
