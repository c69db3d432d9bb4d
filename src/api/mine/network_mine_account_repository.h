/*
 * Declares account and creator homepage calls that run as coroutines over one network client. The
 * object caches nothing, so the versions needed for conditional updates come from the caller.
 */
#pragma once

#include "api/mine/creator_profile_repository.h"
#include "api/mine/mine_account_repository.h"

#include <memory>

class NetworkClient;

// The account calls and, for a creator, the homepage calls: one object serves both interfaces.
class NetworkMineAccountRepository final : public MineAccountRepository, public CreatorProfileRepository {
public:
    explicit NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MineProfile> updateProfileVersioned(MineProfileUpdate update) override;
    // Arguments come by value throughout because a coroutine keeps its own copies while suspended,
    // where references might dangle.
    [[nodiscard]] QCoro::Task<void> blockUser(
        QString userId, QString idempotencyKey, CancelTokenPtr cancelToken) override;
    // The new password comes first. Both parameters are QString, so a swapped call still compiles.
    [[nodiscard]] QCoro::Task<void> changePassword(QString newPassword, QString oldPassword) override;
    [[nodiscard]] QCoro::Task<void> cancelAccount(QString password, QString reasonCode, QString reasonNote) override;
    [[nodiscard]] QCoro::Task<MineBlockedUsersPage> fetchBlockedUsers(
        std::optional<QString> cursor, CancelTokenPtr cancelToken) override;
    [[nodiscard]] QCoro::Task<void> unblockUser(QString userId, QString idempotencyKey) override;
    [[nodiscard]] QCoro::Task<QList<MineOccupationOption>> fetchOccupationOptions() override;
    [[nodiscard]] QCoro::Task<ChinaRegionCatalog> fetchChinaRegions() override;
    // A media type that is not valid fails the task without a request being made.
    [[nodiscard]] QCoro::Task<QString> prepareImageAsset(
        QByteArray bytes, QString fileName, QString mediaType, QString purpose) override;
    [[nodiscard]] QCoro::Task<MineCreatorApplication> fetchLatestCreatorApplication() override;

    [[nodiscard]] QCoro::Task<CreatorHomepage> fetchCreatorHomepage() override;
    [[nodiscard]] QCoro::Task<CreatorHomepage> updateCreatorHomepage(
        qint64 expectedVersion, QList<qint64> featuredPostIds, QString intro) override;
    [[nodiscard]] QCoro::Task<CreatorHomepageSettings> fetchCreatorHomepageSettings() override;
    // Takes featuredPostIds as updateCreatorHomepage does; each of the two sends the list it is
    // given to its own path. Pass nullopt for a cover or community that should not appear in the
    // request.
    [[nodiscard]] QCoro::Task<CreatorHomepageSettings> updateCreatorHomepageSettings(
        std::optional<QString> coverAssetId, QString coverCropRatio, std::optional<qint64> entryCommunityId,
        qint64 expectedVersion, QList<qint64> featuredPostIds, CreatorSocialLinks socialLinks) override;

    // The asset id of an image upload's reply, trimmed; a format error when it is missing or blank.
    [[nodiscard]] static QString decodeImageAsset(const Json &data);

private:
    // Shared, since each call keeps a copy for as long as its request runs.
    std::shared_ptr<NetworkClient> m_client;
};
