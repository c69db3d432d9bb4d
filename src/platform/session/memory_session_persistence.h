#pragma once

#include "platform/session/session_persistence.h"

// The default persistence: keeps nothing on disk. Only the refresh request id is remembered, for the
// life of the process, so that a retried refresh of the same token reuses its id.
class MemorySessionPersistence final : public SessionPersistence {
public:
    MemorySessionPersistence() = default;

    // Never used in practice: nothing is stored, so nothing can be restored.
    [[nodiscard]] QCoro::Task<std::optional<AuthTokenSnapshot>> load() override;
    [[nodiscard]] QCoro::Task<void> save(AuthTokenSnapshot snapshot) override;
    [[nodiscard]] QCoro::Task<void> clear() override;
    [[nodiscard]] QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) override;

private:
    std::optional<QString> m_refreshToken;
    std::optional<QString> m_requestId;
};
