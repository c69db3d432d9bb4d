#pragma once

#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// One GET page read offered to the offline page cache.
struct PageCacheLoad final {
    // PageCacheRequestPolicy::pageCacheKey of the path and the final query.
    QString key;
    QString section;
    QString view;
    // True for a first page (no, a null or an empty "cursor"): only its failure is worth telling the user.
    bool notifyFailure = false;
    // Fetches the page and yields the envelope's "data" unchanged, so the cache keeps raw data.
    std::function<QCoro::Task<Json>()> loader;
    // Decodes data (fresh or cached) with the caller's decoder and keeps the result; throws when it does not fit.
    std::function<void(const Json &data)> decode;
    // Decodes and drops the result, throwing like decode: checks refreshed copies, possibly after the read ended.
    // When empty, decode serves for that as well.
    std::function<void(const Json &data)> validate;
};

// What NetworkClient needs of the offline page cache: whether it is active (enabled, scoped to an account and not
// disposed) and a read that ends having called load.decode once, or fails with the loader's failure.
class PageCacheReader {
public:
    virtual ~PageCacheReader() = default;

    [[nodiscard]] virtual bool isActive() const = 0;
    virtual QCoro::Task<void> load(PageCacheLoad load) = 0;

protected:
    PageCacheReader() = default;
};
