#pragma once

#include "models/im/im_client_exception.h"

#include <exception>

// A recall whose outcome is not known yet (the SDK timed out, or the message changed meanwhile): the caller
// confirms it from the history instead of reporting a failure. Kind unknown, no code.
class ImRecallOutcomeUnknownException final : public ImClientException {
public:
    explicit ImRecallOutcomeUnknownException(QString message);
};

// The failure a recall's SDK code gives when the service named the reason: an unknown outcome for a time-out
// (6012) or a changed message (10030), "已超过消息可撤回时间" past the window (6223, 10031, 20016), "当前消息不支持撤回"
// for a message that cannot be recalled (10032, 10033). Null for any other code, which the client reports as
// an ordinary SDK failure.
[[nodiscard]] std::exception_ptr imRecallFailureForCode(qint64 code);
