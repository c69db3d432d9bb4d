/*
 * Forwards store operations to their callbacks, with a neutral answer where one is absent. The two
 * asynchronous operations are plain functions that hand back a task, either the callback's own or
 * one from the static helpers, so they add no coroutine frame.
 */
#include "api/client/auth_token_store.h"

QCoro::Task<std::optional<QString>> CallbackAuthTokenStore::noRefreshRequestId()
{
    co_return std::nullopt;
}

QCoro::Task<bool> CallbackAuthTokenStore::refreshNotCommitted()
{
    co_return false;
}

CallbackAuthTokenStore::CallbackAuthTokenStore(Callbacks callbacks)
    : m_callbacks(std::move(callbacks))
{
}

Json CallbackAuthTokenStore::sessionIdentity() const
{
    // Without the callback the identity is a null value, which equals itself, so the token
    // interceptor's comparison of stamp and store finds no session switch.
    return m_callbacks.sessionIdentity ? m_callbacks.sessionIdentity() : Json();
}

QCoro::Task<std::optional<QString>> CallbackAuthTokenStore::prepareRefresh(AuthTokenSnapshot snapshot)
{
    if (!m_callbacks.prepareRefresh)
        return noRefreshRequestId();
    return m_callbacks.prepareRefresh(std::move(snapshot));
}

QCoro::Task<bool> CallbackAuthTokenStore::commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next)
{
    if (!m_callbacks.commitRefresh)
        return refreshNotCommitted();
    return m_callbacks.commitRefresh(std::move(expected), std::move(next));
}

std::optional<AuthTokenSnapshot> CallbackAuthTokenStore::read() const
{
    return m_callbacks.read ? m_callbacks.read() : std::nullopt;
}

void CallbackAuthTokenStore::save(const AuthTokenSnapshot &snapshot)
{
    if (m_callbacks.save)
        m_callbacks.save(snapshot);
}

void CallbackAuthTokenStore::clear()
{
    if (m_callbacks.clear)
        m_callbacks.clear();
}
