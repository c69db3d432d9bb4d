/*
 * Keeps the signed-in session in memory and mirrors it to the persistence through one serial
 * chain. Methods change the state or queue a job; a queued job checks the state again on its turn,
 * since a sign-out or another sign-in may have run while it waited. The generation tells sessions
 * apart: it grows with each new authentication and each clear, so a job holding an older number
 * knows it was overtaken. A sign-out calls beginTermination() first and finishTermination() last,
 * and new sessions are refused in between.
 */
#include "platform/session/session_store.h"

#include "async/fire_and_forget.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_persistence.h"
#include "platform/session/session_termination_barrier.h"
#include "utils/text.h"

#include <QPointer>

#include <utility>

namespace {

QString trimmedOrEmpty(const std::optional<QString> &userId)
{
    return userId ? Text::trim(*userId) : QString();
}

} // namespace

// A restored session starts at generation 1 and an absent one at 0, so a first sign-in after an
// empty start also gets 1.
SessionStore::SessionStore(SessionStoreDependencies dependencies)
    : StateHolder<SessionState>(dependencies.initialTokens ? SessionState::fromSnapshot(*dependencies.initialTokens, 1)
                                                           : SessionState::empty(0))
    , m_dependencies(std::move(dependencies))
{
}

SessionStore::~SessionStore() = default;

std::shared_ptr<SessionPersistence> SessionStore::persistence() const
{
    return m_dependencies.persistence();
}

// Without a barrier function, or with a null barrier, the store counts as not terminating.
bool SessionStore::isTerminating() const
{
    const auto barrier = m_dependencies.barrier ? m_dependencies.barrier() : nullptr;
    return barrier && barrier->isRaised();
}

void SessionStore::clearDiagnostics() const
{
    if (m_dependencies.clearDiagnostics)
        m_dependencies.clearDiagnostics();
}

// Compares the tokens only, not the user id or generation: a refresh belongs to the token pair it
// started from. A raised barrier makes every comparison fail.
bool SessionStore::matches(const AuthTokenSnapshot &expected) const
{
    if (isTerminating())
        return false;
    return state().accessToken == expected.accessToken && state().refreshToken == expected.refreshToken;
}

// For callers that do not wait: a failure ends as a log line, and the state already set in memory
// stays.
void SessionStore::persistSilently(std::function<QCoro::Task<void>()> operation)
{
    fireAndForget(m_chain.enqueue<void>(std::move(operation)),
        [](std::exception_ptr) { NamedLog::authRecovery().line(QStringLiteral("session_persistence_failed")); });
}

void SessionStore::setSession(const QString &accessToken, const std::optional<QString> &nextStep,
    const QString &refreshToken)
{
    setSession(accessToken, nextStep, refreshToken, SetSessionOptions {});
}

void SessionStore::setSession(const QString &accessToken, const std::optional<QString> &nextStep,
    const QString &refreshToken, SetSessionOptions options)
{
    if (isTerminating())
        return;
    const SessionState &current = state();
    // A refresh that brings no user id keeps the known one, so it is not mistaken for a change of
    // user.
    const std::optional<QString> userId = options.userId ? options.userId : current.userId;
    // Ids are compared trimmed: " 42 " followed by "42" keeps generation 3, while "42" followed by
    // "43" moves it to 4.
    const bool newAuthentication = options.startsNewAuthentication || !current.isAuthenticated()
        || trimmedOrEmpty(current.userId) != trimmedOrEmpty(userId);
    // Done before the state changes, so records made after the change are kept.
    if (newAuthentication)
        clearDiagnostics();

    SessionState next;
    next.accessToken = accessToken;
    next.refreshToken = refreshToken;
    next.nextStep = nextStep;
    next.userId = userId;
    next.generation = current.generation + (newAuthentication ? 1 : 0);
    setState(std::move(next));

    if (options.persist) {
        AuthTokenSnapshot snapshot { accessToken, refreshToken, nextStep.value_or(QString()), userId };
        persistSilently([store = persistence(), snapshot]() { return store->save(snapshot); });
    }
}

QCoro::Task<bool> SessionStore::acceptSession(AuthTokenSnapshot snapshot)
{
    if (isTerminating())
        co_return false;
    const qint64 expected = state().generation;
    const QPointer<SessionStore> self(this);
    const auto store = persistence();
    // The job and its task are named: GCC 12 destroys temporaries inside a co_await expression twice.
    auto job = [self, store, expected, snapshot]() -> QCoro::Task<bool> {
        // Checked before the save, to skip a pointless write, and again after it, because the
        // session can change while the save is suspended. A clear that arrives during the save
        // queues its own job behind this one, so the snapshot just written is removed again.
        const auto stillCurrent = [&] { return self && self->state().generation == expected && !self->isTerminating(); };
        if (!stillCurrent())
            co_return false;
        co_await store->save(snapshot);
        if (!stillCurrent())
            co_return false;
        SetSessionOptions options;
        // The snapshot is already stored; persisting here would queue a second save.
        options.persist = false;
        options.startsNewAuthentication = true;
        options.userId = snapshot.userId;
        self->setSession(snapshot.accessToken, snapshot.nextStep, snapshot.refreshToken, options);
        co_return true;
    };
    QCoro::Task<bool> queued = m_chain.enqueue(std::move(job));
    const bool accepted = co_await std::move(queued);
    co_return accepted;
}

void SessionStore::clear()
{
    clearDiagnostics();
    // The higher generation turns away a waiting acceptSession(), and the missing tokens turn away
    // waiting refreshes.
    setState(SessionState::empty(state().generation + 1));
    persistSilently([store = persistence()]() { return store->clear(); });
}

// A plain function, not a coroutine: the state is already empty when it returns, even before the
// caller awaits the task.
QCoro::Task<void> SessionStore::clearAndWait()
{
    clearDiagnostics();
    setState(SessionState::empty(state().generation + 1));
    return m_chain.enqueue<void>([store = persistence()]() { return store->clear(); });
}

QCoro::Task<void> SessionStore::beginTermination()
{
    // Raised before the clear is queued, so no save can be let in behind it and outlive the
    // sign-out. The session in memory stays until clear() or clearAndWait() drops it.
    if (const auto barrier = m_dependencies.barrier ? m_dependencies.barrier() : nullptr)
        barrier->raise();
    return m_chain.enqueue<void>([store = persistence()]() { return store->clear(); });
}

void SessionStore::finishTermination()
{
    if (const auto barrier = m_dependencies.barrier ? m_dependencies.barrier() : nullptr)
        barrier->lower();
}

QCoro::Task<std::optional<QString>> SessionStore::prepareRefresh(AuthTokenSnapshot expected)
{
    const QPointer<SessionStore> self(this);
    const auto store = persistence();
    return m_chain.enqueue([self, store, expected]() -> QCoro::Task<std::optional<QString>> {
        if (!self || !self->matches(expected))
            co_return std::nullopt;
        co_return co_await store->prepareRefresh(expected);
    });
}

QCoro::Task<bool> SessionStore::commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next)
{
    const QPointer<SessionStore> self(this);
    const auto store = persistence();
    return m_chain.enqueue([self, store, expected, next]() -> QCoro::Task<bool> {
        if (!self || !self->matches(expected))
            co_return false;
        co_await store->save(next);
        // The tokens may have changed during the save; adopting `next` then would overwrite a
        // newer session or revive a cleared one.
        if (!self || !self->matches(expected))
            co_return false;
        SetSessionOptions options;
        options.persist = false;
        options.userId = next.userId;
        self->setSession(next.accessToken, next.nextStep, next.refreshToken, options);
        co_return true;
    });
}
