#pragma once

#include <QObject>
#include <QPointer>

// Taken by a coroutine before it suspends, checked after every co_await: once the owner is destroyed the
// coroutine must return without touching it.
class LifetimeGuard final {
public:
    explicit LifetimeGuard(const QObject *owner);

    [[nodiscard]] bool alive() const { return !m_owner.isNull(); }
    explicit operator bool() const { return alive(); }

private:
    QPointer<const QObject> m_owner;
};

[[nodiscard]] LifetimeGuard guard(const QObject *owner);
