#include "api/community/network_community_moderation_repository.h"

#include "api/client/network_client.h"

NetworkCommunityModerationRepository::NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

bool NetworkCommunityModerationRepository::capabilityFlag(const Json &data, const char *key)
{
    if (!data.is_object())
        return false;
    const auto found = data.find(key);
    return found != data.end() && found->is_boolean() && found->get<bool>();
}

QCoro::Task<bool> NetworkCommunityModerationRepository::enabled()
{
    const auto client = m_client;
    try {
        auto request = client->get<bool>(QString::fromLatin1(kCapabilitiesPath),
            [](const Json &data) { return capabilityFlag(data, "enabled"); });
        const bool value = co_await std::move(request);
        co_return value;
    } catch (...) {
        // Every failure reads as "not available".
        co_return false;
    }
}
