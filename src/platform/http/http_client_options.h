#pragma once

#include "platform/http/http_headers.h"
#include "platform/http/request_options.h"
#include "utils/json.h"

#include <QString>

#include <chrono>
#include <optional>

// The defaults of one HttpClient. Every time-out is optional: none means the client waits without limit.
struct HttpClientOptions final {
    QString baseUrl;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // Sent with every request composed by HttpClient::request; a request's own header of the same name wins.
    HttpHeaders headers;
    // Added to the query of every composed request, before the request's own parameters.
    Json queryParameters = Json::object();
    QString contentType = QStringLiteral("application/json");
    ResponseType responseType = ResponseType::json;
    // When false a 3xx answer is a badResponse error; when true redirects are followed, never from https to http.
    bool followRedirects = true;
    int maxRedirects = 5;
};
