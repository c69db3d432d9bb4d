/*
 * Stores no session: loading finds none and saving does nothing. Only the refresh request id is
 * held in memory, repeated for the same refresh token, replaced for another and dropped by a
 * clear.
 */
#include "stores/auth/memory_session_persistence.h"

#include "platform/crypto/crypto.h"

QCoro::Task<std::optional<AuthTokenSnapshot>> MemorySessionPersistence::load()
{
    co_return std::nullopt;
}

QCoro::Task<void> MemorySessionPersistence::save(AuthTokenSnapshot)
{
    co_return;
}

QCoro::Task<void> MemorySessionPersistence::clear()
{
    m_refreshToken.reset();
    m_requestId.reset();
    co_return;
}

QCoro::Task<QString> MemorySessionPersistence::prepareRefresh(AuthTokenSnapshot snapshot)
{
    if (m_refreshToken != snapshot.refreshToken || !m_requestId) {
        m_refreshToken = snapshot.refreshToken;
        m_requestId = Crypto::uuidV4();
    }
    co_return *m_requestId;
}
