#pragma once

#include "platform/http/http_headers.h"
#include "platform/http/request_options.h"
#include "utils/json.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// What one call changes against the client's defaults when HttpClient::request composes its options:
// unset values take the client's, headers and extra values are laid over the defaults.
struct RequestOverrides final {
    HttpHeaders headers;
    std::optional<QString> contentType;
    std::optional<ResponseType> responseType;
    std::optional<std::chrono::milliseconds> connectTimeout;
    std::optional<std::chrono::milliseconds> sendTimeout;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    std::optional<bool> followRedirects;
    std::optional<int> maxRedirects;
    QList<int> acceptedStatuses;
    Json extra = Json::object();
};
