/*
 * Tracks an owner through a QPointer, which turns null when the owner is destroyed.
 */
#include "async/lifetime_guard.h"

LifetimeGuard::LifetimeGuard(const QObject *owner)
    : m_owner(owner)
{
}

LifetimeGuard guard(const QObject *owner)
{
    return LifetimeGuard(owner);
}
