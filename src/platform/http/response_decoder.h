#pragma once

#include "platform/http/request_options.h"
#include "utils/json.h"

#include <QByteArray>

#include <qcoro/qcorotask.h>

#include <optional>

// Turns a response body into HttpResponse::data. Parsing a large JSON body takes long enough to stall the
// UI, so bodies at or above kOffThreadBytes go to a worker thread; smaller ones are parsed inline, where the
// hop would cost more than the parse.
class ResponseDecoder final {
public:
    static constexpr qint64 kOffThreadBytes = 51200;

    // contentLength is the response's Content-Length when it had a valid one; otherwise the size counts.
    [[nodiscard]] static QCoro::Task<Json> decode(
        QByteArray body, std::optional<qint64> contentLength, ResponseType type);
    // Null for an empty body; a JSON text of the body's text when it is not JSON.
    [[nodiscard]] static Json decodeJson(const QByteArray &body);
    // How many bodies this process decoded off the application thread; tests read it.
    [[nodiscard]] static int offThreadDecodeCount();
};
