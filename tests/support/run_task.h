#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace testsupport {

using namespace std::chrono_literals;

// Thrown when a task or a condition did not finish in time; gtest reports it as a failure.
struct TimedOut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace runtask {

template<typename T>
struct TaskOutcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop *loop = nullptr;
};

// Owns the task by value, so it stays valid even if the test gave up waiting.
template<typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<TaskOutcome<T>> outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            outcome->value = true;
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    if (outcome->loop)
        outcome->loop->quit();
}

} // namespace runtask

// Runs the event loop until the task finishes; returns its value or rethrows its exception.
template<typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = 10s)
{
    auto outcome = std::make_shared<runtask::TaskOutcome<T>>();
    QEventLoop loop;
    outcome->loop = &loop;
    auto driver = runtask::drive<T>(std::move(task), outcome);
    if (!outcome->done) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        timer.start(timeout);
        loop.exec();
    }
    outcome->loop = nullptr;
    if (!outcome->done)
        throw TimedOut("task did not finish in time");
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Processes events until the predicate holds; throws TimedOut otherwise.
inline void runUntil(const std::function<bool()> &predicate, std::chrono::milliseconds timeout = 10s)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!predicate()) {
        if (elapsed.elapsed() > timeout.count())
            throw TimedOut("condition not reached in time");
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Processes the events that are pending now, and those they post, for a short while.
inline void drainEvents(std::chrono::milliseconds span = 0ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (elapsed.elapsed() < span.count());
}

} // namespace testsupport
