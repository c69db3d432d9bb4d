#pragma once

#include "api/mine/mine_account_repository.h"

#include <memory>

class NetworkClient;

class NetworkMineAccountRepository final : public MineAccountRepository {
public:
    explicit NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override;
    [[nodiscard]] QCoro::Task<void> blockUser(
        QString userId, QString idempotencyKey, CancelTokenPtr cancelToken) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
