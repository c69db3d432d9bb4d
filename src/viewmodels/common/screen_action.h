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
// after the wait that the holder still lives and that the session identity is the one the action started under
// (and, for a holder that keys its actions by more than the identity, that its scope still holds).
class ScreenAction final {
public:
    using IdentityReader = std::function<SessionIdentity()>;
    // Called when an action starts: takes whatever the holder keys its actions by and gives the test that it
    // is still the current one.
    using ScopeCapture = std::function<std::function<bool()>()>;

    ScreenAction(const QObject *owner, IdentityReader identity, const ScopeCapture &scope = {});

    // The identity the action started under; none when the holder does not follow the session.
    [[nodiscard]] const std::optional<SessionIdentity> &identity() const { return m_identity; }
    // The holder lives, the session identity is unchanged and the holder's scope still holds.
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

    // Awaits a step whose failure the action handles itself: its value, or none when it failed; then the same
    // check as wait(), whichever way it ended.
    template<typename T> QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> task) const
    {
        static_assert(!std::is_void_v<T>, "attempt() gives the step's value");
        std::optional<T> value;
        try {
            value.emplace(co_await std::move(task));
        } catch (...) {
        }
        ensureCurrent();
        co_return value;
    }

    // The scope capture of a holder keyed by a comparable value (a session key of its own): the action stays
    // current while read() gives the value it gave at the start.
    template<typename K> [[nodiscard]] static ScopeCapture scopeOf(std::function<K()> read)
    {
        return [read = std::move(read)]() -> std::function<bool()> {
            return [read, start = read()] { return read() == start; };
        };
    }

private:
    QPointer<const QObject> m_owner;
    IdentityReader m_readIdentity;
    std::optional<SessionIdentity> m_identity;
    std::function<bool()> m_inScope;
};
