#pragma once

#include "api/media/post_media_repository.h"

#include <memory>

class NetworkClient;

// The media reads over the one network client, both on its ordinary API base; holds nothing else.
class NetworkPostMediaRepository final : public PostMediaRepository {
public:
    explicit NetworkPostMediaRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<QList<PostMediaSet>> fetch(QList<qint64> postIds) override;
    [[nodiscard]] QCoro::Task<PostMediaSet> fetchDetail(qint64 postId) override;

    // The answer's data: an object whose "items" is an array of sets.
    [[nodiscard]] static QList<PostMediaSet> decodeBatch(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
};
