#pragma once

#include "api/client/request_policy.h"

#include <memory>

class PageCacheReader;

// While the page cache is active, a write whose answer was lost (connection or time-out) may still have happened:
// the failure keeps its kind, code, status and cause but says "网络连接异常，请联网后刷新确认操作结果".
// Registered last, so that it sees only the send's failures.
class OfflineWriteRequestPolicy final : public RequestPolicy {
public:
    explicit OfflineWriteRequestPolicy(std::shared_ptr<PageCacheReader> cache);

    [[nodiscard]] bool appliesTo(const RequestExchange &exchange) const override;
    QCoro::Task<Json> serve(RequestExchange exchange, RequestRoad road) const override;

private:
    std::shared_ptr<PageCacheReader> m_cache;
};
