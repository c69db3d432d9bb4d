#pragma once

#include "providers/state_holder.h"

#include <qcoro/qcorotask.h>

#include <QPointer>

#include <functional>

// Where the chat push registration of this device stands. The desktop has no push channel, so it is always
// unsupported.
enum class TimPushLifecycleStatus { Unsupported };

struct TimPushLifecycleState {
    TimPushLifecycleStatus status = TimPushLifecycleStatus::Unsupported;
    bool operator==(const TimPushLifecycleState &) const = default;
};

// Reconciles the push registration with the session, one pass at a time: retry() asks for a pass, and requests
// that arrive while a pass runs are folded into one further pass. On the desktop a pass only takes the push
// client, so the state never leaves unsupported.
class TimPushLifecycleController final : public StateHolder<TimPushLifecycleState> {
    Q_OBJECT

public:
    using Reconcile = std::function<QCoro::Task<void>()>;

    explicit TimPushLifecycleController(Reconcile reconcileOnce);

    void retry();

    // Passes asked for and passes run to their end.
    [[nodiscard]] int requestedPasses() const { return m_requested; }
    [[nodiscard]] int handledPasses() const { return m_handled; }
    [[nodiscard]] bool isDraining() const { return m_draining; }

private:
    void scheduleReconcile();
    static QCoro::Task<void> drainReconciliations(QPointer<TimPushLifecycleController> self);

    Reconcile m_reconcileOnce;
    int m_requested = 0;
    int m_handled = 0;
    bool m_draining = false;
};

// Would open the screen a push notification points at; the desktop receives none, so it never has one to open.
class TimPushNavigationCoordinator final : public StateHolder<bool> {
    Q_OBJECT

public:
    TimPushNavigationCoordinator()
        : StateHolder<bool>(false)
    {
    }
};
