#include "api/client/request_metadata_interceptor.h"

#include "utils/clock.h"

RequestMetadataInterceptor::RequestMetadataInterceptor(QString deviceId, Clock &clock)
    : m_deviceId(std::move(deviceId))
    , m_clock(clock)
{
}

QCoro::Task<RequestDecision> RequestMetadataInterceptor::onRequest(RequestOptions options)
{
    // A caller's own value is replaced: the id must be unique per request of this client.
    const QString requestId = QString::number(m_clock.now().micros()) + QLatin1Char('-') + QString::number(m_sequence++);
    options.headers.set(QStringLiteral("X-Request-Id"), requestId);
    if (!m_deviceId.isEmpty())
        options.headers.set(QStringLiteral("X-Device-Id"), m_deviceId);
    co_return RequestDecision::next(std::move(options));
}
