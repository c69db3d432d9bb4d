#pragma once

#include "models/im/im_client_exception.h"
#include "services/im/im_send_rejected_exception.h"

#include <exception>
#include <optional>

// What a failed text or media send of the conversation screen reports: the chat service's code, and whether the
// service refused the message (rather than the outcome being unknown).
namespace ConversationSendFailures {

inline std::optional<qint64> code(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        return chat.code();
    } catch (...) {
        return std::nullopt;
    }
}

inline bool isRejection(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace ConversationSendFailures
