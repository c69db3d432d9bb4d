#pragma once

#include "platform/http/http_headers.h"
#include "platform/http/request_options.h"
#include "utils/json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// A response as the client hands it on: the request it answers, the status, the headers and the body.
struct HttpResponse final {
    RequestOptions requestOptions;
    int statusCode = 0;
    QString statusMessage;
    HttpHeaders headers;
    // The decoded body for ResponseType::json (null for an empty body, a JSON text holding the body's text when it
    // is not JSON), the text for ResponseType::plain, null for ResponseType::bytes.
    Json data;
    QByteArray rawBody;
    // Where the response came from, after redirects.
    QUrl finalUrl;

    [[nodiscard]] bool isSuccess() const { return statusCode >= 200 && statusCode <= 299; }
};
