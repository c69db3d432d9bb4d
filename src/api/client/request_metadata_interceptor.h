#pragma once

#include "platform/http/http_interceptor.h"

#include <QString>

class Clock;

// Stamps every request with "X-Request-Id" (microseconds since the epoch, "-", a per-client sequence from 0) and,
// when there is one, the device id. The sequence lives in this instance: a rebuilt client starts again at 0.
class RequestMetadataInterceptor final : public HttpInterceptor {
public:
    RequestMetadataInterceptor(QString deviceId, Clock &clock);

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;

private:
    QString m_deviceId;
    Clock &m_clock;
    qint64 m_sequence = 0;
};
