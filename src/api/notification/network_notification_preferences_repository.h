/*
 * Declares the network side of the interaction_like preference: two coroutine calls that share one
 * client, and a static list decoder that can run without a client.
 */
#pragma once

#include "api/notification/notification_preferences_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

class NetworkNotificationPreferencesRepository final : public NotificationPreferencesRepository {
public:
    explicit NetworkNotificationPreferencesRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<InteractionLike::NotificationPreference> fetchInteractionLike() override;
    // The expected version is sent as the If-Match condition of the update, not in the body.
    [[nodiscard]] QCoro::Task<InteractionLike::NotificationPreference> updateInteractionLike(
        bool enabled, qint64 expectedVersion) override;

    // The first object entry of "preferences" whose key is "interaction_like".
    [[nodiscard]] static InteractionLike::NotificationPreference decodeInteractionLike(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
