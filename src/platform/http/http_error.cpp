/*
 * Builds the errors of the HTTP code: a kind, the request, a message and, where a server answered,
 * the response. The named makers pick the kind and go through the one constructor. The text in
 * m_what is derived from the kind, the request and the message, so it must be rebuilt whenever one
 * of them changes, as the constructor and withRequest() do.
 */
#include "platform/http/http_error.h"

QString httpErrorKindName(HttpErrorKind kind)
{
    // There is no default label, so a compiler can warn about a kind added without a name; unknown
    // leaves the switch and takes the last return.
    switch (kind) {
    case HttpErrorKind::connectionTimeout:
        return QStringLiteral("connectionTimeout");
    case HttpErrorKind::sendTimeout:
        return QStringLiteral("sendTimeout");
    case HttpErrorKind::receiveTimeout:
        return QStringLiteral("receiveTimeout");
    case HttpErrorKind::badCertificate:
        return QStringLiteral("badCertificate");
    case HttpErrorKind::badResponse:
        return QStringLiteral("badResponse");
    case HttpErrorKind::cancel:
        return QStringLiteral("cancel");
    case HttpErrorKind::connectionError:
        return QStringLiteral("connectionError");
    case HttpErrorKind::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

HttpError::HttpError(HttpErrorKind kind, RequestOptions requestOptions, QString message,
    std::optional<HttpResponse> response, QString errorText)
    : m_kind(kind)
    , m_requestOptions(std::move(requestOptions))
    , m_message(std::move(message))
    , m_response(std::move(response))
    , m_errorText(std::move(errorText))
{
    updateWhat();
}

HttpError HttpError::cancel(RequestOptions requestOptions, QString message)
{
    return HttpError(HttpErrorKind::cancel, std::move(requestOptions), std::move(message));
}

HttpError HttpError::connectionError(RequestOptions requestOptions, QString message, QString errorText)
{
    return HttpError(HttpErrorKind::connectionError, std::move(requestOptions), std::move(message), std::nullopt,
        std::move(errorText));
}

HttpError HttpError::badResponse(HttpResponse response)
{
    // Status 404 with the message "Not Found" gives "HTTP 404 Not Found"; with an empty message it
    // is "HTTP 404".
    QString message = QStringLiteral("HTTP ") + QString::number(response.statusCode);
    if (!response.statusMessage.isEmpty())
        message += QLatin1Char(' ') + response.statusMessage;
    // Copied in a statement of its own, before the response is moved: the order in which arguments
    // are evaluated is not fixed, so reading it within the call could find it already moved from.
    RequestOptions options = response.requestOptions;
    return HttpError(HttpErrorKind::badResponse, std::move(options), std::move(message), std::move(response));
}

std::optional<int> HttpError::statusCode() const
{
    // An error made without a response, as cancel() and connectionError() make them, has no
    // status.
    if (!m_response)
        return std::nullopt;
    return m_response->statusCode;
}

HttpError HttpError::withRequest(RequestOptions requestOptions) const
{
    // The change is made on a copy, so this error keeps its own request and text.
    HttpError copy = *this;
    copy.m_requestOptions = std::move(requestOptions);
    copy.updateWhat();
    return copy;
}

// A cancelled GET of the path /items reads "HttpError(cancel, GET /items): " followed by the
// message.
void HttpError::updateWhat()
{
    // Only the kind, the method and the path: the query and the headers may carry tokens.
    const QString text = QStringLiteral("HttpError(") + httpErrorKindName(m_kind) + QStringLiteral(", ")
        + m_requestOptions.method + QLatin1Char(' ') + m_requestOptions.uri().path() + QStringLiteral("): ")
        + m_message;
    m_what = text.toStdString();
}
