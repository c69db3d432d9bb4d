#pragma once

#include "api/community/community_moderation_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// Moderation over the one network client. Capabilities and dispositions are read under the ordinary base;
// holds and report tasks are served under the content policy's version 2 address of the same base.
class NetworkCommunityModerationRepository final : public CommunityModerationRepository {
public:
    static constexpr const char *kCapabilitiesPath = "/me/moderation-capabilities";
    static constexpr const char *kDispositionsPath = "/me/content-dispositions";

    explicit NetworkCommunityModerationRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<bool> enabled() override;
    [[nodiscard]] QCoro::Task<bool> canHide() override;
    [[nodiscard]] QCoro::Task<void> hold(qint64 communityId, QString targetType, qint64 targetId,
        QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode) override;
    [[nodiscard]] QCoro::Task<CursorPage<ModerationCase>> tasks(
        qint64 communityId, std::optional<QString> cursor, QString status) override;
    [[nodiscard]] QCoro::Task<ModerationCase> task(qint64 communityId, qint64 caseId) override;
    [[nodiscard]] QCoro::Task<ModerationCase> submit(qint64 communityId, qint64 caseId, QString action,
        QString idempotencyKey, std::optional<QString> reasonNote, QString reasonCode) override;
    [[nodiscard]] QCoro::Task<std::optional<ModerationCase>> disposition(QString targetType, qint64 targetId) override;
    [[nodiscard]] QCoro::Task<ModerationCase> dispositionById(qint64 caseId) override;

    // True only for an object whose field is the JSON true; absent, null, 1 and "true" are all false.
    [[nodiscard]] static bool capabilityFlag(const Json &data, const char *key);
    // The case of a dispositions list: its first element when that is an object, else none.
    [[nodiscard]] static std::optional<ModerationCase> firstDisposition(const Json &data);

private:
    [[nodiscard]] QCoro::Task<bool> readFlag(const char *key);
    [[nodiscard]] QString tasksEndpoint(qint64 communityId) const;

    std::shared_ptr<NetworkClient> m_client;
};
