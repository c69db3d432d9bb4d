#pragma once

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace chatcachedetail {

// A job's outcome as plain data, so that a failure crosses the thread boundary as an exception_ptr rather than
// through QFuture's own exception handling (which only carries QException).
template<typename T> struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template<> struct Outcome<void> {
    std::exception_ptr error;
};

} // namespace chatcachedetail

// One dedicated thread for one database: jobs run there one at a time, in submission order, and their
// results come back to the awaiting coroutine on its own (UI) thread. Destroying the worker waits for the jobs
// already submitted.
class ChatCacheWorker final {
public:
    ChatCacheWorker();
    ~ChatCacheWorker();
    ChatCacheWorker(const ChatCacheWorker &) = delete;
    ChatCacheWorker &operator=(const ChatCacheWorker &) = delete;

    // `job` runs on the worker thread: it may touch only what it captured, never a QObject of the UI thread.
    template<typename T> [[nodiscard]] QCoro::Task<T> run(std::function<T()> job)
    {
        using Outcome = chatcachedetail::Outcome<T>;
        QFuture<Outcome> future = QtConcurrent::run(m_pool.get(), [job = std::move(job)]() -> Outcome {
            Outcome outcome;
            try {
                if constexpr (std::is_void_v<T>)
                    job();
                else
                    outcome.value.emplace(job());
            } catch (...) {
                outcome.error = std::current_exception();
            }
            return outcome;
        });
        Outcome outcome = co_await future;
        if (outcome.error)
            std::rethrow_exception(outcome.error);
        if constexpr (!std::is_void_v<T>)
            co_return std::move(*outcome.value);
    }

private:
    std::unique_ptr<QThreadPool> m_pool;
};
