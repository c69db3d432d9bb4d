#pragma once

#include "platform/http/request_options.h"

#include "platform/http/network_module.h"

// A request ready for the wire.
struct EncodedRequest final {
    network_module::WireRequest request;
};

// Builds the wire request for RequestOptions. Throws HttpError (unknown) for what must not reach the wire:
// a URL that is not http(s), a method or header name that is not an HTTP token, a header value with a line
// break (Qt would send it as it is and the text after the break would read as another header).
class RequestEncoder final {
public:
    [[nodiscard]] static EncodedRequest encode(const RequestOptions &options, bool followRedirects, int maxRedirects);
    // The Content-Type the body goes with, or empty for none.
    [[nodiscard]] static QString contentTypeFor(const RequestOptions &options);
};
