#pragma once

#include "api/client/request_policy.h"

#include <memory>

class PageCacheReader;

// GET pages that name an offline section go through the page cache while it is active: it may answer from its
// copy, and it keeps the raw data the rest of the road yields, decoded with the caller's decoder.
class PageCacheRequestPolicy final : public RequestPolicy {
public:
    explicit PageCacheRequestPolicy(std::shared_ptr<PageCacheReader> cache);

    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override;
    QCoro::Task<Json> serve(RequestExchange exchange, RequestRoad road) const override;

    // The cache is present and active.
    [[nodiscard]] bool isActive() const;

    // The page-cache key of a GET: the compact JSON text of [path, query with its keys in code-unit order].
    [[nodiscard]] static QString pageCacheKey(const QString &path, const Json &queryParameters);

private:
    std::shared_ptr<PageCacheReader> m_cache;
};
