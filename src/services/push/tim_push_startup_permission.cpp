/*
 * Turns any number of schedule() calls into at most one permission request. Each call queues a
 * readiness check, the first one that passes sets m_requested, and a detached run awaits the
 * request before calling afterRequest.
 */
#include "services/push/tim_push_startup_permission.h"

#include "async/fire_and_forget.h"

#include <QPointer>
#include <QTimer>

TimPushStartupPermission::TimPushStartupPermission(Ports ports)
    : m_ports(std::move(ports))
{
}

void TimPushStartupPermission::schedule()
{
    QTimer::singleShot(0, this, &TimPushStartupPermission::requestIfReady);
}

void TimPushStartupPermission::requestIfReady()
{
    if (m_disposed || m_requested || !m_ports.isReady || !m_ports.isReady())
        return;
    // Set before the request starts, so checks that fire while it is pending stop above. It is not
    // reset, even when the request fails.
    m_requested = true;
    fireAndForget(run(QPointer<TimPushStartupPermission>(this), m_ports.request), [](std::exception_ptr) {});
}

QCoro::Task<void> TimPushStartupPermission::run(
    QPointer<TimPushStartupPermission> self, std::function<QCoro::Task<void>()> request)
{
    try {
        if (request) {
            auto asking = request();
            co_await std::move(asking);
        }
    } catch (...) {
        // The request's failure changes nothing: the lifecycle pass still runs.
    }
    // The wait may have outlasted the object or its disposal, so both are tested before the port
    // is used.
    if (self && !self->m_disposed && self->m_ports.afterRequest)
        self->m_ports.afterRequest();
}
