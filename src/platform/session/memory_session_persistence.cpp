#include "platform/session/memory_session_persistence.h"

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
    // A copy: handing the coroutine the member itself would move it out (the task's result takes a non-const
    // value by moving), and the next refresh with the same token would send an empty request id.
    const QString requestId = *m_requestId;
    co_return requestId;
}
