/*
 * Counts requested and handled passes and lets one detached loop close the gap between them.
 * retry() raises the request count and starts the loop when none is draining; the loop ends once
 * both counts match.
 */
#include "services/push/tim_push_lifecycle_controller.h"

#include "async/fire_and_forget.h"

TimPushLifecycleController::TimPushLifecycleController(Reconcile reconcileOnce)
    : m_reconcileOnce(std::move(reconcileOnce))
{
}

void TimPushLifecycleController::retry()
{
    scheduleReconcile();
}

void TimPushLifecycleController::scheduleReconcile()
{
    ++m_requested;
    if (m_draining)
        return;
    m_draining = true;
    fireAndForget(drainReconciliations(QPointer<TimPushLifecycleController>(this)), [](std::exception_ptr) {});
}

QCoro::Task<void> TimPushLifecycleController::drainReconciliations(QPointer<TimPushLifecycleController> self)
{
    while (self && self->m_handled < self->m_requested) {
        // Noted before the pass, so later requests stay open: with 1 noted and two retries
        // arriving meanwhile, m_handled becomes 1 while m_requested is 3, and one further pass
        // settles both.
        const int noted = self->m_requested;
        try {
            // The copy keeps the callable and its captures alive if the controller is destroyed
            // while the pass waits.
            const auto reconcileOnce = self->m_reconcileOnce;
            auto pass = reconcileOnce();
            co_await std::move(pass);
        } catch (...) {
            // A failed pass counts as handled; the next retry() asks again.
        }
        if (!self)
            co_return;
        self->m_handled = noted;
    }
    if (self)
        self->m_draining = false;
}
