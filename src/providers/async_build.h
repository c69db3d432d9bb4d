#pragma once

#include "async/cancelled_error.h"
#include "providers/async_value.h"
#include "providers/ref.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace detail {

template<class V> struct IsAsyncValue : std::false_type {
};
template<class T> struct IsAsyncValue<AsyncValue<T>> : std::true_type {
};

// Runs one build's task to its end and publishes the outcome, unless a newer build took over.
template<class T> struct AsyncBuildSlot {
    bool building = true; // the outcome arrived before the factory returned
    std::optional<AsyncValue<T>> syncResult;
};

// Detached: keeps the user's factory object alive so a coroutine lambda's captures outlive the await.
template<class T>
QCoro::Task<void> driveAsyncBuild(
    QCoro::Task<T> task, Ref ref, std::shared_ptr<AsyncBuildSlot<T>> slot, std::shared_ptr<const void> keepFactory)
{
    std::optional<AsyncValue<T>> outcome;
    try {
        T value = co_await task;
        outcome.emplace(AsyncValue<T>::data(std::move(value)));
    } catch (...) {
        outcome.emplace(AsyncValue<T>::error(std::current_exception()));
    }
    if (slot->building) {
        slot->syncResult = std::move(outcome);
        co_return;
    }
    try {
        if (auto previous = previousValue<AsyncValue<T>>(ref))
            outcome = outcome->copyWithPrevious(*previous);
        setSelf(ref, std::move(*outcome));
    } catch (...) {
        // setSelf reports listener failures itself; nothing may escape a detached task
    }
    (void)keepFactory;
}

// The value of an async build: loading (keeping the previous value) until the task settles.
template<class T, class Call>
AsyncValue<T> startAsyncBuild(Ref &ref, std::shared_ptr<const void> keepFactory, Call &&call)
{
    const std::optional<AsyncValue<T>> previous = previousValue<AsyncValue<T>>(ref);
    const auto withPrevious
        = [&previous](AsyncValue<T> value) { return previous ? value.copyWithPrevious(*previous) : value; };
    auto slot = std::make_shared<AsyncBuildSlot<T>>();
    try {
        driveAsyncBuild<T>(call(), ref, slot, std::move(keepFactory));
    } catch (...) {
        return withPrevious(AsyncValue<T>::error(std::current_exception()));
    }
    slot->building = false;
    if (slot->syncResult)
        return withPrevious(std::move(*slot->syncResult));
    return withPrevious(AsyncValue<T>::loading());
}

// Rebuilds a future() awaiter when its source starts a new build, not when the awaited result lands.
template<class T> class FutureFilter final : public ChangeFilter<AsyncValue<T>> {
public:
    [[nodiscard]] bool changed(const AsyncValue<T> &previous, const AsyncValue<T> &next) const override
    {
        return !(previous.isLoading() && !next.isLoading());
    }
};

// Settles once, with the first value of its source that is not loading.
template<class T> class AsyncWaiter final {
public:
    void settle(const AsyncValue<T> &outcome)
    {
        if (m_outcome)
            return;
        m_outcome = outcome;
        subscription.close();
        if (auto waiting = std::exchange(m_waiting, {}))
            waiting.resume();
    }

    [[nodiscard]] bool isSettled() const { return m_outcome.has_value(); }
    void suspend(std::coroutine_handle<> waiting) { m_waiting = waiting; }
    T result() const
    {
        if (m_outcome->hasError())
            std::rethrow_exception(m_outcome->error());
        return m_outcome->value();
    }

    ProviderSubscription subscription;

private:
    std::optional<AsyncValue<T>> m_outcome;
    std::coroutine_handle<> m_waiting;
};

template<class T> struct AsyncWaiterAwaiter {
    std::shared_ptr<AsyncWaiter<T>> waiter;
    [[nodiscard]] bool await_ready() const noexcept { return waiter->isSettled(); }
    void await_suspend(std::coroutine_handle<> waiting) const { waiter->suspend(waiting); }
    T await_resume() const { return waiter->result(); }
};

template<class T> QCoro::Task<T> awaitWaiter(std::shared_ptr<AsyncWaiter<T>> waiter)
{
    // Named, not a temporary: GCC 12 destroys a temporary awaiter passed through await_transform twice.
    AsyncWaiterAwaiter<T> awaiter { std::move(waiter) };
    T result = co_await awaiter;
    co_return result;
}

template<class T> QCoro::Task<T> settledTask(AsyncValue<T> outcome)
{
    if (outcome.hasError())
        std::rethrow_exception(outcome.error());
    co_return outcome.value();
}

// The result of the element's current build, shared by every awaiter: each waits for the first value
// that is not loading, so a rebuild while loading hands them the newer build's result.
template<class T> QCoro::Task<T> futureOf(ProviderElement<AsyncValue<T>> &element)
{
    element.ensureFresh();
    if (!element.hasValue()) {
        try {
            (void)element.value();
        } catch (...) {
            return settledTask<T>(AsyncValue<T>::error(std::current_exception()));
        }
    }
    const AsyncValue<T> current = element.value();
    if (!current.isLoading())
        return settledTask<T>(current);

    auto waiter = std::make_shared<AsyncWaiter<T>>();
    const std::weak_ptr<AsyncWaiter<T>> weakWaiter = waiter;
    auto listener = std::make_shared<Listener<AsyncValue<T>>>();
    listener->callback = [weakWaiter](const std::optional<AsyncValue<T>> &, const AsyncValue<T> &next) {
        if (next.isLoading())
            return;
        if (auto waiting = weakWaiter.lock())
            waiting->settle(next);
    };
    // Resumed after the current event: the container is mid-destruction when this runs. The awaiter's owner went
    // away with the container, so the wait ends as cancelled, as with a completer dropped unsettled.
    listener->onElementDisposed = [weakWaiter, name = element.name()] {
        auto *app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [weakWaiter, name] {
                if (auto waiting = weakWaiter.lock()) {
                    const auto failure = std::make_exception_ptr(CancelledError(
                        QStringLiteral("provider %1 was disposed while awaited").arg(QString::fromStdString(name))));
                    waiting->settle(AsyncValue<T>::error(failure));
                }
            },
            Qt::QueuedConnection);
    };
    element.addListener(listener);
    waiter->subscription = ProviderSubscription(element.weak_from_this(), listener);
    return awaitWaiter<T>(std::move(waiter));
}

} // namespace detail

template<ProviderListenable S> auto Ref::future(const S &source) const
{
    using V = typename S::Value;
    static_assert(detail::IsAsyncValue<V>::value, "future() needs a provider of AsyncValue<T>");
    using T = typename V::ValueType;
    auto self = element();
    detail::Batch batch(self->container());
    auto *target = detail::SourceAccess::lookup(source, self->container(), true);
    target->addDependent(
        *self, detail::DependencyEdge::Kind::Filtered, std::make_shared<const detail::FutureFilter<T>>());
    return detail::futureOf<T>(*target);
}
