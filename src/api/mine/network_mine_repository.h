#pragma once

#include "api/mine/mine_repository.h"
#include "models/user/qn_user.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// The own profile's REST side. The version 2 envelope decoder is shared by every reply that carries the profile.
class NetworkMineRepository final : public MineRepository {
public:
    explicit NetworkMineRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MineProfile> fetchDisplayProfile() override;
    [[nodiscard]] QCoro::Task<void> logout() override;
    [[nodiscard]] QCoro::Task<MineCreatorApplication> createCreatorApplication(
        QString idempotencyKey, QStringList interestIds, QString intro, QStringList portfolioAssetIds) override;

    // The envelope object (already required to be one) as a MineProfile. Lenient throughout; throws JsonTypeError
    // only for a non-empty "region" lacking a text or a creator application's main interest of the wrong shape.
    [[nodiscard]] static MineProfile decodeV2Profile(const Json &envelope);

private:
    std::shared_ptr<NetworkClient> m_client;
};

// The current-user record of a profile: identity, avatar, version, creator state, capabilities and providers.
[[nodiscard]] QNUser qnUserFromMineProfile(const MineProfile &profile);
