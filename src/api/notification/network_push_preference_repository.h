#pragma once

#include "api/notification/push_preference_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

class NetworkPushPreferenceRepository final : public PushPreferenceRepository {
public:
    explicit NetworkPushPreferenceRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<PushPreference> fetch(CancelTokenPtr cancelToken = {}) override;
    [[nodiscard]] QCoro::Task<PushPreference> update(
        PushPreferenceUpdate update, CancelTokenPtr cancelToken = {}) override;

    // The PUT body, keys in the order the server documents; the timezone is always "Asia/Shanghai".
    [[nodiscard]] static Json updateBody(const PushPreferenceUpdate &update);

private:
    std::shared_ptr<NetworkClient> m_client;
};
