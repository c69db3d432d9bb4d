/*
 * Declares the privacy settings calls over a shared network client; nothing is cached, so each
 * fetch asks the client again.
 */
#pragma once

#include "api/mine/mine_privacy_repository.h"

#include <memory>

class NetworkClient;

class NetworkMinePrivacyRepository final : public MinePrivacyRepository {
public:
    explicit NetworkMinePrivacyRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MinePrivacySettings> fetchSettings() override;
    [[nodiscard]] QCoro::Task<MinePrivacySettings> updatePostVisibility(QString value) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
