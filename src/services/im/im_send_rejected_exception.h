#pragma once

#include "models/im/im_client_exception.h"

#include <exception>

// The service refused a sent message: the send failed for certain (other failures after the SDK took the
// message leave its outcome open).
class ImSendRejectedException final : public ImClientException {
public:
    using ImClientException::ImClientException;
};

// The service's codes for a send it refused outright (not a member, no such group, receiver not enabled,
// blocked, text too long, ...).
[[nodiscard]] bool isImSendRejectionCode(qint64 code);

// An ImSendRejectedException with the failure's message, code and kind for a rejection code; else the
// failure unchanged. Rethrow the answer with std::rethrow_exception.
[[nodiscard]] std::exception_ptr classifyImSendError(const ImClientException &error, qint64 code);
