#pragma once

#include "api/mine/creator_comment_repository.h"

#include <memory>

class CommunityModerationRepository;
class ContentOwnerRepository;
class NetworkClient;
class NetworkCreatorCommentRepository;

// The managed posts over the one network client: read from the version 2 address; removed by the author's own
// delete or, for every other reason, by a community moderation hold. The communities in scope are the comment
// repository's.
class NetworkCreatorPostRepository final : public CreatorCommentRepository {
public:
    static constexpr const char *kPostsPath = "/me/community-post-management";

    NetworkCreatorPostRepository(std::shared_ptr<NetworkClient> client, std::shared_ptr<ContentOwnerRepository> owner,
        std::shared_ptr<CommunityModerationRepository> moderation);
    ~NetworkCreatorPostRepository() override;

    [[nodiscard]] QCoro::Task<CursorPage<ManagedCommunity>> communities(
        std::optional<qint64> creatorId, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<ManagedComment>> fetch(std::optional<qint64> communityId,
        std::optional<qint64> creatorId, std::optional<QString> cursor, QString status) override;
    [[nodiscard]] QCoro::Task<void> remove(
        ManagedComment item, QString reasonCode, std::optional<QString> note, QString idempotencyKey) override;

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<ContentOwnerRepository> m_owner;
    std::shared_ptr<CommunityModerationRepository> m_moderation;
    std::unique_ptr<NetworkCreatorCommentRepository> m_scope;
};
