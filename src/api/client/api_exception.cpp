/*
 * Builds the failure that callers of the repositories handle, and the texts that go with it. The
 * business factory picks the type from the server's code and then goes through the same
 * constructor as other failures. The constructor settles the fields once and renders them into the
 * text that what() serves.
 */
#include "api/client/api_exception.h"

QString apiFallbackMessage()
{
    return QStringLiteral("请求失败，请稍后重试");
}

QString apiExceptionTypeName(ApiExceptionType type)
{
    switch (type) {
    case ApiExceptionType::business:
        return QStringLiteral("business");
    case ApiExceptionType::unauthorized:
        return QStringLiteral("unauthorized");
    case ApiExceptionType::timeout:
        return QStringLiteral("timeout");
    case ApiExceptionType::connection:
        return QStringLiteral("connection");
    case ApiExceptionType::cancelled:
        return QStringLiteral("cancelled");
    case ApiExceptionType::badCertificate:
        return QStringLiteral("badCertificate");
    case ApiExceptionType::server:
        return QStringLiteral("server");
    case ApiExceptionType::unknown:
        return QStringLiteral("unknown");
    case ApiExceptionType::invalidResponse:
        return QStringLiteral("invalidResponse");
    }
    // Reached only by a value outside the enumeration, such as a cast integer. Leaving out a
    // default case lets compilers warn when a new kind has no name here.
    return QStringLiteral("unknown");
}

// Members are initialised in the order the class declares them, and m_what must stay last because
// toString reads the type, code, trace id and message. Storing the text lets what() return a
// pointer that lives as long as the exception.
ApiException::ApiException(ApiExceptionType type, QString message, std::optional<qint64> code,
    std::optional<QString> traceId, std::optional<int> statusCode, std::optional<Json> data, std::exception_ptr cause)
    : m_type(type)
    // The message is shown as it is; an empty one would leave the user with a blank toast.
    , m_message(message.isEmpty() ? apiFallbackMessage() : std::move(message))
    , m_code(code)
    , m_traceId(std::move(traceId))
    , m_statusCode(statusCode)
    , m_data(std::move(data))
    , m_cause(std::move(cause))
    , m_what(toString().toStdString())
{
}

ApiException ApiException::business(qint64 code, QString message, std::optional<int> statusCode,
    std::optional<QString> traceId, std::optional<Json> data)
{
    // Code 40101 gives unauthorized and 40001 gives business; the code is kept either way. No
    // cause is passed on, so cause() is null for these failures.
    const auto type = isSignInCode(code) ? ApiExceptionType::unauthorized : ApiExceptionType::business;
    return ApiException(type, std::move(message), code, std::move(traceId), statusCode, std::move(data));
}

// An absent trace id is left out, while an absent code is written as null. The status, data and
// cause do not appear.
QString ApiException::toString() const
{
    QString text = QStringLiteral("ApiException(ApiExceptionType.") + apiExceptionTypeName(m_type)
        + QStringLiteral(", code: ") + (m_code ? QString::number(*m_code) : QStringLiteral("null"));
    if (m_traceId)
        text += QStringLiteral(", traceId: ") + *m_traceId;
    return text + QStringLiteral(", message: ") + m_message + QLatin1Char(')');
}
