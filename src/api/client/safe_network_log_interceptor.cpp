/*
 * Times requests for the network log. onRequest() writes the clock's current milliseconds into the
 * request options, and onResponse() and onError() read that stamp back from the options carried by
 * the result and log through line(). Both then hand on the result they were given, so logging does
 * not change the outcome.
 */
#include "api/client/safe_network_log_interceptor.h"

#include "platform/logging/named_log.h"
#include "utils/clock.h"

SafeNetworkLogInterceptor::SafeNetworkLogInterceptor(Clock &clock)
    : m_clock(clock)
{
}

QString SafeNetworkLogInterceptor::line(int status, const RequestOptions &request, qint64 nowMillis)
{
    const Json startedAt = request.extraValue(kStartedAtKey);
    // Without an integer stamp the time reads 0ms; stamped at 1000 and answered at 1012 it reads
    // 12ms.
    const qint64 elapsed = startedAt.is_number_integer() ? nowMillis - startedAt.get<qint64>() : 0;
    return QStringLiteral("<-- %1 %2 %3 %4ms")
        .arg(status)
        .arg(request.method, request.uri().path(QUrl::FullyEncoded))
        .arg(elapsed);
}

QCoro::Task<RequestDecision> SafeNetworkLogInterceptor::onRequest(RequestOptions options)
{
    options.setExtra(kStartedAtKey, m_clock.now().toMillis());
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ResponseDecision> SafeNetworkLogInterceptor::onResponse(HttpResponse response)
{
    NamedLog::network().line(line(response.statusCode, response.requestOptions, m_clock.now().toMillis()));
    co_return ResponseDecision::next(std::move(response));
}

QCoro::Task<ErrorDecision> SafeNetworkLogInterceptor::onError(HttpError error)
{
    // A failure without a response has no status to print, so it leaves no line.
    if (error.response())
        NamedLog::network().line(line(error.response()->statusCode, error.requestOptions(), m_clock.now().toMillis()));
    co_return ErrorDecision::next(std::move(error));
}
