#pragma once

#include "api/community/community_moderation_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Moderation over the one network client.
class NetworkCommunityModerationRepository final : public CommunityModerationRepository {
public:
    static constexpr const char *kCapabilitiesPath = "/me/moderation-capabilities";
    static constexpr const char *kDispositionsPath = "/me/content-dispositions";

    explicit NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<bool> enabled() override;
    [[nodiscard]] QCoro::Task<std::optional<ModerationCase>> disposition(QString targetType, qint64 targetId) override;
    [[nodiscard]] QCoro::Task<ModerationCase> dispositionById(qint64 caseId) override;

    // True only for an object whose field is the JSON true; absent, null, 1 and "true" are all false.
    [[nodiscard]] static bool capabilityFlag(const Json &data, const char *key);
    // The case of a dispositions list: its first element when that is an object, else none.
    [[nodiscard]] static std::optional<ModerationCase> firstDisposition(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
