#pragma once

#include "async/shared_task.h"

#include <qcoro/qcorotask.h>

#include <QScopeGuard>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// "The run in progress, or none": callers that come while a run is in flight join it instead of starting
// another (token refresh, loads). The run is forgotten the moment it ends, well or badly, so the next call
// starts afresh. Destroying the holder leaves a run in flight to finish for those who joined it.
template<typename T> class SingleFlight final {
public:
    using Start = std::function<QCoro::Task<T>()>;

    SingleFlight() = default;
    SingleFlight(const SingleFlight &) = delete;
    SingleFlight &operator=(const SingleFlight &) = delete;

    // start is called only when nothing is in flight; an exception it throws reaches this caller alone.
    [[nodiscard]] QCoro::Task<T> run(Start start)
    {
        if (m_state->current)
            return m_state->current->wait();
        const std::uint64_t id = ++m_state->lastRun;
        SharedTask<T> shared(tracked(std::move(start), m_state, id));
        // A run that ended already (synchronously) has nothing to join.
        if (!shared.isFinished())
            m_state->current.emplace(shared);
        return shared.wait();
    }

    [[nodiscard]] bool isRunning() const { return m_state->current.has_value(); }

private:
    struct State {
        std::optional<SharedTask<T>> current;
        std::uint64_t lastRun = 0;
    };

    static QCoro::Task<T> tracked(Start start, std::weak_ptr<State> weakState, std::uint64_t id)
    {
        // Runs before the shared outcome is settled, so no caller can join a run that has ended.
        const auto forget = qScopeGuard([weakState, id]() {
            const auto state = weakState.lock();
            if (state && state->lastRun == id)
                state->current.reset();
        });
        co_return co_await start();
    }

    std::shared_ptr<State> m_state = std::make_shared<State>();
};
