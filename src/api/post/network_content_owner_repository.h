#pragma once

#include "api/post/content_owner_repository.h"

#include <memory>

class NetworkClient;

// ContentOwnerRepository over the one network client; holds nothing else.
class NetworkContentOwnerRepository final : public ContentOwnerRepository {
public:
    explicit NetworkContentOwnerRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<void> deleteContent(OwnedContentType type, qint64 id) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
