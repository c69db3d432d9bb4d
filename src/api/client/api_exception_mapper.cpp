/*
 * Turns an HTTP client failure into the exception type that callers branch on. The evidence is
 * weighed in a fixed order: a status of 500 or above, then a non-zero code in a JSON body, then
 * the kind of failure. Small helpers read the message, data, code and trace id from the body and
 * cope with a missing field.
 */
#include "api/client/api_exception_mapper.h"

#include "platform/http/http_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// The body's "message" trimmed, or the fallback when there is none to show.
QString bodyMessage(const std::optional<Json> &body)
{
    if (!body)
        return apiFallbackMessage();
    const auto text = JsonRead::optionalText(*body, "message");
    const QString trimmed = text ? Text::trim(*text) : QString();
    return trimmed.isEmpty() ? apiFallbackMessage() : trimmed;
}

std::optional<Json> bodyData(const std::optional<Json> &body)
{
    if (!body)
        return std::nullopt;
    // An absent key gives nullopt, but a "data" that is present and null is kept as a JSON null.
    const Json *data = JsonRead::find(*body, "data");
    return data ? std::optional<Json>(*data) : std::nullopt;
}

} // namespace

// An absent key and a value that is no integer both give nullopt. A text such as "40001" is read
// as a code too.
std::optional<qint64> ApiExceptionMapper::readCode(const Json &body)
{
    const Json *code = JsonRead::find(body, "code");
    return code ? JsonRead::toInt(*code) : std::nullopt;
}

std::optional<QString> ApiExceptionMapper::readTraceId(const Json &body)
{
    // When a body has both spellings, trace_id wins.
    if (auto traceId = JsonRead::optionalText(body, "trace_id"))
        return traceId;
    return JsonRead::optionalText(body, "traceId");
}

ApiException ApiExceptionMapper::fromHttpError(const HttpError &error)
{
    const std::optional<int> status = error.statusCode();
    std::optional<Json> body;
    // Only an object can hold the fields read below. For anything else, such as an HTML error
    // page, the body stays unset and the status and kind decide.
    if (error.response() && error.response()->data.is_object())
        body = error.response()->data;
    const std::optional<qint64> code = body ? readCode(*body) : std::nullopt;
    const std::optional<QString> traceId = body ? readTraceId(*body) : std::nullopt;
    // Holds a copy of the error, so the result may outlive the argument.
    const auto cause = std::make_exception_ptr(error);

    // A failing server's body may carry a sign-in code; it must not start a sign-out.
    if (status && *status >= 500) {
        // The fixed text stands in for the body's message and the data is dropped; the code and
        // trace id are kept.
        return ApiException(ApiExceptionType::server, QStringLiteral("服务器暂时不可用，请稍后重试"), code, traceId,
            status, std::nullopt, cause);
    }
    // Code 0 is no failure code, so such a body falls through to the kind below. A 403 with code
    // 40101 becomes unauthorized and carries the body's message and data.
    if (code && *code != 0)
        return ApiException::business(*code, bodyMessage(body), status, traceId, bodyData(body));

    // For failures that no code has settled: the status and cause are kept, the code, trace id and
    // data are not.
    const auto plain = [&](ApiExceptionType type, QString message) {
        return ApiException(type, std::move(message), std::nullopt, std::nullopt, status, std::nullopt, cause);
    };
    switch (error.kind()) {
    case HttpErrorKind::connectionTimeout:
    case HttpErrorKind::sendTimeout:
    case HttpErrorKind::receiveTimeout:
        return plain(ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试"));
    case HttpErrorKind::connectionError:
        return plain(ApiExceptionType::connection, QStringLiteral("网络连接失败，请检查网络设置"));
    case HttpErrorKind::cancel:
        return plain(ApiExceptionType::cancelled, QStringLiteral("请求已取消"));
    case HttpErrorKind::badCertificate:
        return plain(ApiExceptionType::badCertificate, QStringLiteral("服务器证书校验失败"));
    case HttpErrorKind::badResponse:
        // A 401 that gets here had no usable code, which does not prove that the sign-in has
        // ended. It is reported as server, so callers that act on unauthorized are not set off.
        if (status == 401)
            return plain(ApiExceptionType::server, QStringLiteral("暂时无法确认登录状态，请稍后重试"));
        if (status && *status >= 400 && *status <= 499)
            return plain(ApiExceptionType::business, bodyMessage(body));
        // Takes what is left, for instance a 3xx status or none.
        return plain(ApiExceptionType::unknown, bodyMessage(body));
    case HttpErrorKind::unknown:
        break;
    }
    return plain(ApiExceptionType::unknown, bodyMessage(body));
}
