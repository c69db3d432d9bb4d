/*
 * Implements the public profile repository over a shared network client. It remembers no cursor or
 * user between calls, so the caller passes both each time.
 */
#pragma once

#include "api/profile/public_user_profile_repository.h"

#include <memory>

class NetworkClient;

class NetworkPublicUserProfileRepository final : public PublicUserProfileRepository {
public:
    explicit NetworkPublicUserProfileRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<PublicUserProfile> fetchProfile(qint64 userId) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchPosts(qint64 userId, QString cursor) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
