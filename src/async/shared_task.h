#pragma once

#include "async/completer.h"

#include <qcoro/qcorotask.h>

#include <utility>

// One running task awaited by many: every wait() gets the same value, or the same exception rethrown.
// A QCoro::Task can be awaited once only; this is the way to share a run. Copies share the run; the task goes
// on to its end even when every handle is gone.
template<typename T> class SharedTask final {
public:
    explicit SharedTask(QCoro::Task<T> task) { m_result.completeFrom(std::move(task)); }

    [[nodiscard]] QCoro::Task<T> wait() const { return m_result.future(); }
    [[nodiscard]] bool isFinished() const { return m_result.isCompleted(); }

private:
    Completer<T> m_result;
};
