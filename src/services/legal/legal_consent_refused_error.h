#pragma once

#include "api/client/api_exception.h"
#include "utils/client_error.h"

#include <exception>
#include <optional>

// The server refused the start-up consent upload for good (a business code, unauthorized, an invalid answer or
// "accepted" not true). Retrying cannot help, so it is a format error of the stored session (a ClientError of the
// session domain and format kind): the application gate then offers "重新登录", which stores the signed-out marker
// and starts without the refused session.
class LegalConsentRefusedError final : public ClientError {
public:
    LegalConsentRefusedError(const QString &message, std::optional<ApiExceptionType> type, std::exception_ptr cause)
        : ClientError(Domain::Session, Kind::Format, message, false)
        , m_type(type)
        , m_cause(std::move(cause))
    {
    }

    // The kind of the API failure, or none when the answer said "accepted" was not true.
    [[nodiscard]] const std::optional<ApiExceptionType> &apiType() const { return m_type; }
    [[nodiscard]] const std::exception_ptr &cause() const { return m_cause; }

private:
    std::optional<ApiExceptionType> m_type;
    std::exception_ptr m_cause;
};
