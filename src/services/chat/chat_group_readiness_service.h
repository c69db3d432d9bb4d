#pragma once

#include "services/chat/chat_group_readiness.h"

#include <qcoro/qcorotask.h>

#include <QtGlobal>

#include <memory>

class CancelToken;
using CancelTokenPtr = std::shared_ptr<CancelToken>;

// Waits, after a join, until the server has put the user into the group's chat: polls the group detail until it
// lets the user in, says the binding failed, or the attempts run out (timedOut, with the last detail). A group id
// below 1 throws an invalid-argument ClientError ("chatGroupId", "必须为正整数") before any request; a cancelled token
// ends the wait with CancelledError, also in the middle of a pause; a failed fetch ends it with its ApiException. Holds
// no state between calls.
class ChatGroupReadinessService {
public:
    virtual ~ChatGroupReadinessService() = default;

    [[nodiscard]] virtual QCoro::Task<ChatGroupReadinessResult> waitUntilReady(qint64 chatGroupId,
        CancelTokenPtr token,
        ChatGroupReadinessPollingPolicy policy = ChatGroupReadinessPollingPolicy::standard())
        = 0;
};
