#pragma once

#include "async/completer.h"
#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_providers.h"
#include "providers/async_value.h"
#include "providers/ref.h"
#include "providers/state_holder.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

// When a holder fetches: a kept-alive holder also loads for the start-up identity without a user
// (generation 0); an auto-dispose one only for a signed-in user.
enum class SessionLoadPolicy { KeptAlive, AutoDispose };

// Shared body of the two session-isolated bases: an asynchronous holder whose data belongs to the
// signed-in account. Every load is tied to the session identity it started under; a change of identity
// shows plain loading (never the previous account's data) and starts a new load, and a result that
// arrives after the identity or a newer load moved on is dropped. A signed-out identity leaves the
// holder loading until somebody signs in.
template<class T> class SessionIsolatedNotifierBase : public StateHolder<AsyncValue<T>> {
public:
    // Starts the first load and follows identity changes for the life of `ref`'s build. Call it once,
    // right after construction (makeSessionIsolated does), from the holder provider's factory.
    void build(Ref &ref)
    {
        m_ref.emplace(ref);
        const QPointer<SessionIsolatedNotifierBase> self(this);
        ref.onDispose([self] {
            if (self)
                self->forgetLoads();
        });
        const SessionIdentity identity = ref.read(sessionIdentityProvider);
        ref.listen(sessionIdentityProvider, [self](const SessionIdentity &next) {
            if (self)
                self->startSessionLoad(next);
        });
        if (m_replacementIdentity != identity) {
            m_replacementLoad.reset();
            m_replacementIdentity.reset();
        }
        const quint64 token = ++m_loadToken;
        if (identity.isLoggedOut())
            return;
        fireAndForget(finishInitialLoad(token));
    }

    // The outcome of the first load that publishes: the first load's, or the newer identity's load that
    // took over from it.
    [[nodiscard]] QCoro::Task<T> future() const { return m_firstResult.future(); }

    // Loads again for the current identity; waits for it when the identity qualifies for loading and
    // passes its failure on. A refresh overtaken by a newer load before it ran fails with CancelledError.
    [[nodiscard]] QCoro::Task<void> refreshForCurrentSession()
    {
        const SessionIdentity identity = currentSessionIdentity();
        startSessionLoad(identity);
        if (!qualifies(identity))
            co_return;
        QCoro::Task<T> replacement = m_replacementLoad->future();
        co_await std::move(replacement);
    }

    [[nodiscard]] bool isCurrentSession(const SessionIdentity &identity) const
    {
        return identity == currentSessionIdentity();
    }

    [[nodiscard]] SessionIdentity currentSessionIdentity() const
    {
        if (m_ref && m_ref->mounted())
            m_lastIdentity = m_ref->read(sessionIdentityProvider);
        return m_lastIdentity;
    }

protected:
    explicit SessionIsolatedNotifierBase(SessionLoadPolicy policy)
        : StateHolder<AsyncValue<T>>(AsyncValue<T>::loading())
        , m_policy(policy)
    {
    }

    // Loads the data of the current account. Runs on the UI loop; `this` outlives the returned task
    // only while the holder lives, so guard after each co_await.
    [[nodiscard]] virtual QCoro::Task<T> fetchForSession() = 0;

private:
    [[nodiscard]] bool qualifies(const SessionIdentity &identity) const
    {
        return m_policy == SessionLoadPolicy::KeptAlive ? !identity.isLoggedOut() : identity.hasAuthenticatedUser();
    }

    void publish(AsyncValue<T> value)
    {
        if (!m_firstResult.isCompleted()) {
            if (value.hasError())
                m_firstResult.fail(value.error());
            else
                m_firstResult.complete(value.value());
        }
        this->setState(std::move(value));
    }

    void forgetLoads()
    {
        ++m_loadToken;
        m_replacementLoad.reset();
        m_replacementIdentity.reset();
    }

    QCoro::Task<void> finishInitialLoad(quint64 token)
    {
        const QPointer<SessionIsolatedNotifierBase> self(this);
        std::optional<AsyncValue<T>> outcome;
        try {
            outcome.emplace(AsyncValue<T>::data(co_await fetchForSession()));
        } catch (...) {
            outcome.emplace(AsyncValue<T>::error(std::current_exception()));
        }
        // A newer load took over: it publishes, and settles future(), in place of this one.
        if (self && token == self->m_loadToken)
            self->publish(std::move(*outcome));
    }

    void startSessionLoad(const SessionIdentity &identity)
    {
        const quint64 token = ++m_loadToken;
        m_replacementIdentity = identity;
        Completer<T> replacement;
        m_replacementLoad = replacement;
        fireAndForget(runReplacement(token, identity, replacement));
    }

    [[nodiscard]] bool stillCurrent(quint64 token, const SessionIdentity &identity) const
    {
        return token == m_loadToken && currentSessionIdentity() == identity;
    }

    // Leaves `replacement` unsettled when the load never starts: waiters then wait until a newer load
    // or the disposal forgets it.
    QCoro::Task<void> runReplacement(quint64 token, SessionIdentity identity, Completer<T> replacement)
    {
        const QPointer<SessionIsolatedNotifierBase> self(this);
        co_await afterCurrentEvent();
        if (!self || !self->stillCurrent(token, identity))
            co_return;
        self->setState(AsyncValue<T>::loading());
        if (!self->qualifies(identity))
            co_return;
        std::optional<AsyncValue<T>> outcome;
        try {
            T value = co_await self->fetchForSession();
            replacement.complete(value);
            outcome.emplace(AsyncValue<T>::data(std::move(value)));
        } catch (...) {
            replacement.fail(std::current_exception());
            outcome.emplace(AsyncValue<T>::error(std::current_exception()));
        }
        if (self && self->stillCurrent(token, identity))
            self->publish(std::move(*outcome));
    }

    SessionLoadPolicy m_policy;
    std::optional<Ref> m_ref;
    mutable SessionIdentity m_lastIdentity;
    quint64 m_loadToken = 0;
    std::optional<Completer<T>> m_replacementLoad;
    std::optional<SessionIdentity> m_replacementIdentity;
    Completer<T> m_firstResult;
};

// Builds a session-isolated holder and starts its first load: the body of its provider's factory.
//     [](Ref &ref) { return makeSessionIsolated<CreatorSettingsViewModel>(ref, ref.read(repositoryProvider)); }
template<class N, class... Args> [[nodiscard]] std::shared_ptr<N> makeSessionIsolated(Ref &ref, Args &&...args)
{
    auto holder = std::make_shared<N>(std::forward<Args>(args)...);
    holder->build(ref);
    return holder;
}
