#include "services/legal/startup_legal_token_store.h"

#include "platform/crypto/crypto.h"
#include "platform/session/session_persistence.h"


StartupLegalTokenStore::StartupLegalTokenStore(
    std::optional<AuthTokenSnapshot> tokens, std::shared_ptr<SessionPersistence> persistence)
    : m_tokens(std::move(tokens))
    , m_persistence(std::move(persistence))
    // An identity of its own: requests stamped by this store never pass for the running app's session.
    , m_identity(Json{{"startup_legal", Crypto::uuidV4().toStdString()}})
{
}

QCoro::Task<std::optional<QString>> StartupLegalTokenStore::prepareRefresh(AuthTokenSnapshot snapshot)
{
    const std::shared_ptr<SessionPersistence> persistence = m_persistence;
    auto preparing = persistence->prepareRefresh(std::move(snapshot));
    QString requestId = co_await std::move(preparing);
    co_return std::optional<QString>(std::move(requestId));
}

QCoro::Task<bool> StartupLegalTokenStore::commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next)
{
    if (!m_tokens || m_tokens->refreshToken != expected.refreshToken)
        co_return false;
    const std::shared_ptr<SessionPersistence> persistence = m_persistence;
    auto saving = persistence->save(next);
    co_await std::move(saving);
    // The interceptor owns this store for the whole upload, so it is still alive here.
    m_tokens = std::move(next);
    co_return true;
}
