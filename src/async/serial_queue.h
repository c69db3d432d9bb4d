#pragma once

#include "async/cancelled_error.h"
#include "async/completer.h"

#include <qcoro/qcorotask.h>

#include <QScopeGuard>

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// Runs submitted jobs one after another, in submission order (writes to one store, for example). A job's
// failure reaches its own caller only; the next job still runs. A job submitted to an idle queue starts at
// once, inside enqueue(). When the queue is destroyed, the running job goes on to its end and the jobs
// still waiting are not started: their callers get CancelledError, as their owner is gone.
class SerialQueue final {
public:
    SerialQueue();
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    template<typename T> [[nodiscard]] QCoro::Task<T> enqueue(std::function<QCoro::Task<T>()> job)
    {
        Completer<void> previous = m_state->tail;
        Completer<void> mine;
        m_state->tail = mine;
        ++m_state->pending;
        return runInTurn<T>(std::move(job), std::move(previous), std::move(mine), m_state);
    }

    // Same, with T taken from what the callable returns: enqueue([] () -> QCoro::Task<int> { ... }).
    template<typename Job>
    requires std::invocable<Job> && QCoro::detail::isTask_v<std::invoke_result_t<Job>>
    [[nodiscard]] auto enqueue(Job job) -> std::invoke_result_t<Job>
    {
        using Value = typename std::invoke_result_t<Job>::value_type;
        return enqueue<Value>(std::function<QCoro::Task<Value>()>(std::move(job)));
    }

    // Jobs submitted and not yet finished, the running one included.
    [[nodiscard]] int pending() const;

private:
    struct State {
        Completer<void> tail; // settled when the last submitted job has ended
        int pending = 0;
        bool closed = false;
    };

    template<typename T>
    static QCoro::Task<T> runInTurn(std::function<QCoro::Task<T>()> job, Completer<void> previous, Completer<void> mine,
        std::shared_ptr<State> state)
    {
        // Whatever happens below, the next job may start when this one has ended.
        const auto release = qScopeGuard([&mine, &state]() {
            --state->pending;
            mine.complete();
        });
        co_await previous.future(); // never fails: every job settles its turn with complete()
        if (state->closed)
            throw CancelledError(QStringLiteral("serial queue destroyed"));
        co_return co_await job();
    }

    std::shared_ptr<State> m_state;
};
