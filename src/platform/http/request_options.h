#pragma once

#include "async/cancel_token.h"
#include "platform/http/http_headers.h"
#include "platform/http/request_body.h"
#include "utils/json.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

// How a response body is handed back: decoded JSON, text, or the bytes alone.
enum class ResponseType { json, plain, bytes };

// (bytes done, bytes in all); the total is -1 while it is unknown. Called on the UI loop from a Qt signal,
// so it must not throw.
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

// Everything one request is sent with. Interceptors receive it, may change it, and can send it again
// through HttpClient::fetch; it is a plain value, so copying it is the way to derive a request.
struct RequestOptions final {
    QString method = QStringLiteral("GET");
    // Empty: the client's base URL.
    QString baseUrl;
    // Relative paths are joined to baseUrl with one "/"; a path starting with "http://" or "https://" is used as it is.
    QString path;
    // An ordered object; see uri() for the encoding.
    Json queryParameters = Json::object();
    HttpHeaders headers;
    RequestBody data;
    // The type of the body when nothing more specific says otherwise. In order of precedence: a form's "multipart/form-data"
    // type with its boundary, a "Content-Type" header, a raw body's own type, this value, and "application/json"
    // for JSON bodies.
    QString contentType;
    ResponseType responseType = ResponseType::json;
    // None: the client's value. Zero or less: no time-out for this request.
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // None: the client's redirect policy.
    std::optional<bool> followRedirects;
    std::optional<int> maxRedirects;
    // Statuses outside 200-299 that this request takes as answers (a conditional GET's 304) rather than failures.
    QList<int> acceptedStatuses;
    // An ordered object of values that interceptors read and write; never sent.
    Json extra = Json::object();
    CancelTokenPtr cancelToken;
    ProgressCallback onSendProgress;
    ProgressCallback onReceiveProgress;

    // The URL the request goes to. Query values are sent in their text form (texts as they are, numbers and
    // booleans as JSON writes them, objects as JSON text); an array repeats the key for each element and a null
    // sends the bare key. Keys and values are percent-encoded except for unreserved characters, so "+", "&",
    // "=" and spaces arrive as the caller wrote them. Parameters follow any query already in the path.
    [[nodiscard]] QUrl uri() const;

    // The extra value under key, or null.
    [[nodiscard]] Json extraValue(const std::string &key) const;
    // True only when the extra value under key is the boolean true.
    [[nodiscard]] bool extraFlag(const std::string &key) const;
    void setExtra(const std::string &key, Json value);

    [[nodiscard]] RequestOptions withHeader(const QString &name, const QString &value) const;
    [[nodiscard]] RequestOptions withExtra(const std::string &key, Json value) const;
};
