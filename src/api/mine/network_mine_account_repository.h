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
    [[nodiscard]] QCoro::Task<void> changePassword(QString newPassword, QString oldPassword) override;
    [[nodiscard]] QCoro::Task<void> cancelAccount(QString password, QString reasonCode, QString reasonNote) override;
    [[nodiscard]] QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(
        std::optional<QString> cursor, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<void> unblockUser(QString userId, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions() override;
    [[nodiscard]] QCoro::Task<ChinaRegionCatalog> fetchChinaRegions() override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
