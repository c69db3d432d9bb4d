#pragma once

#include "api/community/community_moderation_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Moderation over the one network client.
class NetworkCommunityModerationRepository final : public CommunityModerationRepository {
public:
    static constexpr const char *kCapabilitiesPath = "/me/moderation-capabilities";

    explicit NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<bool> enabled() override;

    // True only for an object whose field is the JSON true; absent, null, 1 and "true" are all false.
    [[nodiscard]] static bool capabilityFlag(const Json &data, const char *key);

private:
    std::shared_ptr<NetworkClient> m_client;
};
