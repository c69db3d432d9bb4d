#pragma once

#include "utils/json.h"

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <string>

enum class ApiExceptionType {
    business,
    unauthorized,
    timeout,
    connection,
    cancelled,
    badCertificate,
    server,
    unknown,
    invalidResponse,
};

// "business", "badCertificate", ...: the kind's name as written in the enumeration.
[[nodiscard]] QString apiExceptionTypeName(ApiExceptionType type);
// What the user reads when a failure brings no message of its own.
[[nodiscard]] QString apiFallbackMessage();

// The one failure repositories let through to state holders and screens. message is what the user sees (a fixed
// Chinese text or the server's own); callers branch on type. All fields are fixed at construction.
class ApiException final : public std::exception {
public:
    ApiException(ApiExceptionType type, QString message, std::optional<qint64> code = std::nullopt,
        std::optional<QString> traceId = std::nullopt, std::optional<int> statusCode = std::nullopt,
        std::optional<Json> data = std::nullopt, std::exception_ptr cause = nullptr);

    // An envelope's business failure: unauthorized for the sign-in codes 40101 and 40102, else business.
    [[nodiscard]] static ApiException business(qint64 code, QString message, std::optional<int> statusCode,
        std::optional<QString> traceId, std::optional<Json> data = std::nullopt);

    // The sign-in codes that make a failure unauthorized (and let the token interceptor refresh).
    [[nodiscard]] static bool isSignInCode(qint64 code) { return code == 40101 || code == 40102; }

    [[nodiscard]] ApiExceptionType type() const { return m_type; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const std::optional<qint64> &code() const { return m_code; }
    [[nodiscard]] const std::optional<QString> &traceId() const { return m_traceId; }
    [[nodiscard]] const std::optional<int> &statusCode() const { return m_statusCode; }
    [[nodiscard]] const std::optional<Json> &data() const { return m_data; }
    // The HTTP client error, format error or type error behind this one, when there was one.
    [[nodiscard]] const std::exception_ptr &cause() const { return m_cause; }

    // "ApiException(ApiExceptionType.business, code: 40001, traceId: t-1, message: ...)"; code reads null when absent.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    ApiExceptionType m_type;
    QString m_message;
    std::optional<qint64> m_code;
    std::optional<QString> m_traceId;
    std::optional<int> m_statusCode;
    std::optional<Json> m_data;
    std::exception_ptr m_cause;
    std::string m_what;
};
