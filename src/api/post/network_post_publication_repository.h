#pragma once

#include "api/post/post_publication_repository.h"

#include <memory>

class NetworkClient;

// The publication endpoints over the one network client; keeps nothing between calls.
class NetworkPostPublicationRepository final : public PostPublicationRepository {
public:
    explicit NetworkPostPublicationRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<PostWatermarkPolicy> readPolicy() override;
    [[nodiscard]] QCoro::Task<PostWatermarkPolicy> savePolicy(
        PostWatermarkPolicy current, bool enabled, QStringList scopes) override;
    [[nodiscard]] QCoro::Task<PreparedPostImages> prepare(std::optional<qint64> communityId, QString idempotencyKey,
        QString policyToken, QString postType, QStringList sourceIds) override;
    [[nodiscard]] QCoro::Task<PreparedPostImages> status(QString publicationId) override;
    // A publication id that no header value can carry is refused as an invalid response before anything is sent.
    [[nodiscard]] QCoro::Task<FeedPost> publish(QString publicationId, Json body) override;

private:
    [[nodiscard]] QString endpoint(const QString &path) const;

    std::shared_ptr<NetworkClient> m_client;
};
