#pragma once

#include "platform/session/session_identity.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QObject;

// Thrown out of ScreenAction::wait() when the screen's holder is gone or the session moved on while the action
// waited. The action runner drops it: nothing is shown and nothing more of the action runs.
class ScreenActionAbandoned final : public std::exception {
public:
    [[nodiscard]] const char *what() const noexcept override { return "screen action abandoned"; }
};

// What one running action of a screen holder sees. Every remote step is awaited through wait(), which checks
// after the wait that the holder still lives and that the session identity is the one the action started under.
class ScreenAction final {
public:
    using IdentityReader = std::function<SessionIdentity()>;

    ScreenAction(const QObject *owner, IdentityReader identity);

    // The identity the action started under; none when the holder does not follow the session.
    [[nodiscard]] const std::optional<SessionIdentity> &identity() const { return m_identity; }
    // The holder lives and the session identity is unchanged.
    [[nodiscard]] bool current() const;
    // Throws ScreenActionAbandoned unless current().
    void ensureCurrent() const;

    template<typename T> QCoro::Task<T> wait(QCoro::Task<T> task) const
    {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            ensureCurrent();
        } else {
            T value = co_await std::move(task);
            ensureCurrent();
            co_return value;
        }
    }

private:
    QPointer<const QObject> m_owner;
    IdentityReader m_readIdentity;
    std::optional<SessionIdentity> m_identity;
};
