#pragma once

#include "chat/chat_records.h"

#include <QString>

class ChatService;
class ChatUploads;

// The socket's operations for a logged-in user (everything but "login" and "logout"): decodes each operation's
// data, runs it on the service and answers its result. Data that does not decode answers kInvalidParameters;
// an unknown op as well.
class ChatOperations final {
public:
    ChatOperations(ChatService &service, ChatUploads &uploads);

    [[nodiscard]] ChatResult run(const QString &userId, const QString &op, const Json &data);

private:
    ChatService &m_service;
    ChatUploads &m_uploads;
};
