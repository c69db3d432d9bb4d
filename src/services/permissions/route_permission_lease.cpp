#include "services/permissions/route_permission_lease.h"

#include <utility>

RoutePermissionLease::RoutePermissionLease(std::function<void()> close)
    : m_close(std::move(close))
{
}

void RoutePermissionLease::close()
{
    if (m_closed)
        return;
    // Marked first: the action may end up closing the lease again.
    m_closed = true;
    if (const auto action = std::exchange(m_close, {}))
        action();
}
