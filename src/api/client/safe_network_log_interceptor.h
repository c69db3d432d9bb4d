#pragma once

#include "platform/http/http_interceptor.h"

class Clock;

// One "NUVO.Network" line per response: status, method, URL path and elapsed milliseconds, never the query,
// headers or body (they may carry tokens). Off in this build. The start time is stored in the request's extra value
// "nuvo_request_started_at" before sending.
class SafeNetworkLogInterceptor final : public HttpInterceptor {
public:
    static constexpr const char *kStartedAtKey = "nuvo_request_started_at";

    explicit SafeNetworkLogInterceptor(Clock &clock);

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;
    QCoro::Task<ResponseDecision> onResponse(HttpResponse response) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

    // "<-- 200 GET /api/v1/home 12ms"
    [[nodiscard]] static QString line(int status, const RequestOptions &request, qint64 nowMillis);

private:
    Clock &m_clock;
};
