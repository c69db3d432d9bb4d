/*
 * Declares the creator settings calls over a shared network client; the object keeps no settings
 * itself, so versions travel in the arguments.
 */
#pragma once

#include "api/mine/creator_settings_repository.h"

#include <memory>

class NetworkClient;

class NetworkCreatorSettingsRepository final : public CreatorSettingsRepository {
public:
    explicit NetworkCreatorSettingsRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CreatorSettings> fetchSettings() override;
    [[nodiscard]] QCoro::Task<CreatorSettings> updateSettings(CreatorSettings settings) override;
    [[nodiscard]] QCoro::Task<CreatorInterestChange> submitInterestChange(QStringList baseInterestIds,
        qint64 expectedInterestVersion, QString idempotencyKey, QStringList interestIds) override;

private:
    /* Shared because a pending call holds its own copy. */
    std::shared_ptr<NetworkClient> m_client;
};
