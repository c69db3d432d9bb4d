#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class AppForeground;
template<typename T> class SharedTask;

// Runs the guard refresh once when a signed-in session reaches the home entry and again every time the app comes
// back to the foreground. Runs never overlap: a trigger during a run joins it. A run's failure is swallowed.
class C2cGuardLifecycle final : public QObject {
    Q_OBJECT

public:
    using CanRun = std::function<bool()>;
    using Run = std::function<QCoro::Task<void>()>;

    // Follows `foreground` (the process's AppForeground by default); the first trigger comes on the next turn of the
    // event loop. `foreground` must outlive the lifecycle.
    C2cGuardLifecycle(CanRun canRun, Run run, AppForeground *foreground = nullptr);
    ~C2cGuardLifecycle() override;

    // The running run's future, a new run's, or a completed future when disposed, in the background or not allowed.
    [[nodiscard]] QCoro::Task<void> trigger();
    // A return to the foreground after the first trigger triggers again.
    void onStateChanged(bool inForeground);
    // Once only; afterwards nothing triggers.
    void dispose();

    [[nodiscard]] bool isRunning() const { return m_running != nullptr; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    CanRun m_canRun;
    Run m_run;
    bool m_foreground = true;
    bool m_initialTriggerDone = false;
    bool m_disposed = false;
    std::shared_ptr<SharedTask<void>> m_running;
    quint64 m_runId = 0;
    QMetaObject::Connection m_resumed;
    QMetaObject::Connection m_background;
};
