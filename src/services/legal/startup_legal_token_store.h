#pragma once

#include "api/client/auth_token_store.h"

#include <memory>
#include <optional>

class SessionPersistence;

// The token store of the start-up consent upload, before the session store exists: it holds the restored tokens,
// commits a refresh to the secure store only while it still holds the tokens the refresh started from, and is
// emptied when the refresh finds the session invalid.
class StartupLegalTokenStore final : public DurableAuthTokenStore {
public:
    StartupLegalTokenStore(std::optional<AuthTokenSnapshot> tokens, std::shared_ptr<SessionPersistence> persistence);

    [[nodiscard]] Json sessionIdentity() const override { return m_identity; }
    QCoro::Task<std::optional<QString>> prepareRefresh(AuthTokenSnapshot snapshot) override;
    QCoro::Task<bool> commitRefresh(AuthTokenSnapshot expected, AuthTokenSnapshot next) override;
    [[nodiscard]] std::optional<AuthTokenSnapshot> read() const override { return m_tokens; }
    void save(const AuthTokenSnapshot &snapshot) override { m_tokens = snapshot; }
    void clear() override { m_tokens.reset(); }

private:
    std::optional<AuthTokenSnapshot> m_tokens;
    std::shared_ptr<SessionPersistence> m_persistence;
    Json m_identity;
};
