#pragma once

#include "async/completer.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/offline/primary_page_cache.h"
#include "support/run_task.h"
#include "utils/json.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

namespace offlinetest {

// A scripted GET: counts its calls, answers with `value` or throws `error`, and waits for `gate` first when
// one is set (so a test can hold fetches in flight).
struct Endpoint {
    int calls = 0;
    int inFlight = 0;
    int maxInFlight = 0;
    Json value = Json::object();
    std::exception_ptr error;
    std::optional<Completer<void>> gate;

    void hold() { gate.emplace(); }
    void release()
    {
        if (gate)
            gate->complete();
        gate.reset();
    }
};

inline QCoro::Task<Json> serve(std::shared_ptr<Endpoint> endpoint)
{
    ++endpoint->calls;
    ++endpoint->inFlight;
    endpoint->maxInFlight = std::max(endpoint->maxInFlight, endpoint->inFlight);
    if (endpoint->gate) {
        const Completer<void> gate = *endpoint->gate;
        co_await gate.future();
    }
    --endpoint->inFlight;
    if (endpoint->error)
        std::rethrow_exception(endpoint->error);
    // A copy: QCoro's co_return moves from a non-const lvalue of the result type.
    Json answer = endpoint->value;
    co_return answer;
}

inline PrimaryPageCache::RawFetch fetchFrom(const std::shared_ptr<Endpoint> &endpoint)
{
    return [endpoint]() { return serve(endpoint); };
}

// Runs until the store work a cache queued has ended (a scope clear that configure started, the write behind a
// fetch): the running job outlives its cache and reads the stores when the secure store answers, so a test lets
// it end before the stores go, or it resumes in a later test over freed ones.
inline void endStoreWork(const InMemorySecureStore &secure)
{
    testsupport::runUntilIdle([&secure] { return secure.runningCount() == 0; });
}

inline Json identity(const Json &raw)
{
    return raw;
}

// The decoder of a page {"v": integer}; anything else fails like a real decoder.
inline int pageNumber(const Json &raw)
{
    return raw.at("v").get<int>();
}

inline Json page(int v)
{
    Json json = Json::object();
    json["v"] = v;
    return json;
}

} // namespace offlinetest
