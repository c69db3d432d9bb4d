/*
 * Wraps each non-GET request and rewords a lost answer, because the server may have carried out
 * the write already; other failures pass on untouched.
 */
#include "api/client/offline_write_request_policy.h"

#include "api/client/api_exception.h"
#include "api/client/page_cache_reader.h"

OfflineWriteRequestPolicy::OfflineWriteRequestPolicy(std::shared_ptr<PageCacheReader> cache)
    : m_cache(std::move(cache))
{
}

bool OfflineWriteRequestPolicy::appliesTo(const RequestExchange &exchange) const
{
    // Refusing a null cache here is what lets serve use the pointer without a test.
    return m_cache && exchange.method != QLatin1String("GET");
}

QCoro::Task<Json> OfflineWriteRequestPolicy::serve(RequestExchange exchange, RequestRoad road) const
{
    // Read before the send, so a cache switched on or off while the request is under way does not
    // change the wording.
    const bool cacheActive = m_cache->isActive();
    try {
        auto sending = road(std::move(exchange));
        co_return co_await std::move(sending);
    } catch (const ApiException &mapped) {
        const bool lostAnswer
            = mapped.type() == ApiExceptionType::connection || mapped.type() == ApiExceptionType::timeout;
        if (!cacheActive || !lostAnswer)
            throw;
        throw ApiException(mapped.type(), QStringLiteral("网络连接异常，请联网后刷新确认操作结果"), mapped.code(),
            std::nullopt, mapped.statusCode(), std::nullopt, mapped.cause());
    }
}
