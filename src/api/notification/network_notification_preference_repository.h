#pragma once

#include "api/notification/notification_preference_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

class NetworkNotificationPreferenceRepository final : public NotificationPreferenceRepository {
public:
    explicit NetworkNotificationPreferenceRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<QList<NotificationPreference>> fetchPreferences(CancelTokenPtr cancelToken = {}) override;
    [[nodiscard]] QCoro::Task<NotificationPreference> updatePreference(
        QString key, bool enabled, qint64 expectedVersion, CancelTokenPtr cancelToken = {}) override;

    // The data's "preferences" list: objects decoded, unsupported keys dropped, a later duplicate replacing
    // an earlier one in its place.
    [[nodiscard]] static QList<NotificationPreference> decodePreferences(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
