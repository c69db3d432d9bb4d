#pragma once

#include "platform/http/http_response.h"
#include "platform/http/request_options.h"

#include <QString>

#include <exception>
#include <optional>
#include <string>

enum class HttpErrorKind {
    connectionTimeout,
    sendTimeout,
    receiveTimeout,
    badCertificate,
    // The server answered with a status outside 200-299; the response is attached.
    badResponse,
    cancel,
    connectionError,
    unknown,
};

// "connectionTimeout", "badResponse", ...: the name as written in the enumeration, for logs.
[[nodiscard]] QString httpErrorKindName(HttpErrorKind kind);

// The one failure HttpClient::fetch throws and interceptors see.
class HttpError final : public std::exception {
public:
    HttpError(HttpErrorKind kind, RequestOptions requestOptions, QString message,
        std::optional<HttpResponse> response = std::nullopt, QString errorText = QString());

    [[nodiscard]] static HttpError cancel(RequestOptions requestOptions, QString message);
    [[nodiscard]] static HttpError connectionError(
        RequestOptions requestOptions, QString message, QString errorText = QString());
    // A bad response for the request the response answers; the message names the status.
    [[nodiscard]] static HttpError badResponse(HttpResponse response);

    [[nodiscard]] HttpErrorKind kind() const { return m_kind; }
    [[nodiscard]] const RequestOptions &requestOptions() const { return m_requestOptions; }
    [[nodiscard]] const std::optional<HttpResponse> &response() const { return m_response; }
    // The response status, or none without a response.
    [[nodiscard]] std::optional<int> statusCode() const;
    [[nodiscard]] const QString &message() const { return m_message; }
    // The underlying failure as the network layer described it, or empty.
    [[nodiscard]] const QString &errorText() const { return m_errorText; }

    // The same failure reported for another request: a failure shared by several requests (one refresh
    // waited on by many) is handed to each of them against its own options. The response stays as it was.
    [[nodiscard]] HttpError withRequest(RequestOptions requestOptions) const;

    [[nodiscard]] const char *what() const noexcept override { return m_what.c_str(); }

private:
    void updateWhat();

    HttpErrorKind m_kind;
    RequestOptions m_requestOptions;
    QString m_message;
    std::optional<HttpResponse> m_response;
    QString m_errorText;
    std::string m_what;
};
