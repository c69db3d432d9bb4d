#pragma once

#include "providers/async_value.h"
#include "providers/state_holder.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

// A holder whose state is an AsyncValue<T>. load() runs one load: it publishes loading, then data or
// error, and drops the outcome when a newer load started meanwhile or the holder was destroyed.
template<class T> class AsyncStateHolder : public StateHolder<AsyncValue<T>> {
public:
    enum class Previous {
        Keep, // loading and error keep showing the last value (a reload)
        Drop, // plain loading (never show data that belongs to another identity)
    };

protected:
    explicit AsyncStateHolder(QObject *parent = nullptr)
        : StateHolder<AsyncValue<T>>(AsyncValue<T>::loading(), parent)
    {
    }

    // True when this load's outcome became the state; never throws (a failure becomes the error state).
    // Awaiting it is optional: a started load runs to its end either way.
    QCoro::Task<bool> load(QCoro::Task<T> task, Previous previous = Previous::Keep)
    {
        const quint64 ticket = ++m_loadTicket;
        this->setState(previous == Previous::Keep ? AsyncValue<T>::loading(this->state()) : AsyncValue<T>::loading());
        const QPointer<StateHolderBase> alive(this);
        std::optional<AsyncValue<T>> outcome;
        try {
            T value = co_await task;
            outcome.emplace(AsyncValue<T>::data(std::move(value)));
        } catch (...) {
            outcome.emplace(AsyncValue<T>::error(std::current_exception()));
        }
        if (!alive || ticket != m_loadTicket)
            co_return false;
        this->setState(previous == Previous::Keep ? outcome->copyWithPrevious(this->state()) : std::move(*outcome));
        co_return true;
    }

    // Makes the load now running stale without starting another.
    void dropPendingLoad() { ++m_loadTicket; }

private:
    quint64 m_loadTicket = 0;
};
