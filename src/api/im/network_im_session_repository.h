#pragma once

#include "api/im/im_session_repository.h"
#include "utils/json.h"

#include <chrono>
#include <memory>

class Clock;
class NetworkClient;

// Fetches chat login tickets from POST "/im/session", polls while the server still provisions the chat account,
// caches the newest "active" ticket and lets concurrent callers share one fetch. A forced refresh moves the revision
// on, so a fetch started earlier never fills the cache. Disposal (the session changed) fails every waiter with a
// cancelled ApiException and drops the cache.
class NetworkImSessionRepository final : public ImSessionRepository {
public:
    static constexpr int kMaxAttempts = 5;
    static constexpr std::chrono::seconds kCacheMargin { 300 };

    // The clock must outlive the repository and every fetch it started.
    explicit NetworkImSessionRepository(std::shared_ptr<NetworkClient> client);
    NetworkImSessionRepository(std::shared_ptr<NetworkClient> client, Clock &clock);
    ~NetworkImSessionRepository() override;
    NetworkImSessionRepository(const NetworkImSessionRepository &) = delete;
    NetworkImSessionRepository &operator=(const NetworkImSessionRepository &) = delete;

    [[nodiscard]] QCoro::Task<ImSession> createSession(bool forceRefresh) override;
    void dispose();

    // The reply's data: an object (else the shared object decoder's format error), read leniently.
    [[nodiscard]] static ImSession decodeSession(const Json &data);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};
