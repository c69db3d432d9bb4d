#pragma once

#include "platform/http/request_options.h"

#include <QByteArray>
#include <QNetworkRequest>

// A request ready for QNetworkAccessManager.
struct EncodedRequest final {
    QNetworkRequest request;
    QByteArray verb;
    QByteArray body;
    bool hasBody = false;
};

// Builds the QNetworkRequest for RequestOptions. Throws HttpError (unknown) for what must not reach the wire:
// a URL that is not http(s), a method or header name that is not an HTTP token, a header value with a line
// break (Qt would send it as it is and the text after the break would read as another header).
class RequestEncoder final {
public:
    [[nodiscard]] static EncodedRequest encode(const RequestOptions &options, bool followRedirects, int maxRedirects);
    // The Content-Type the body goes with, or empty for none.
    [[nodiscard]] static QString contentTypeFor(const RequestOptions &options);
};
