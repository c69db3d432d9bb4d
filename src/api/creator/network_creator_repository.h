#pragma once

#include "api/creator/creator_repository.h"
#include "async/cancel_token.h"

#include <functional>
#include <memory>

class NetworkClient;

// The creator repository over the one network client. The session check answers whether the session this
// instance was built for is still current; the cancel token is shared by every guarded read, so retiring the
// instance ends them all at once.
class NetworkCreatorRepository final : public CreatorRepository {
public:
    static constexpr const char16_t *kSessionEnded = u"登录会话已结束";

    NetworkCreatorRepository(
        std::shared_ptr<NetworkClient> client, std::function<bool()> sessionCheck, CancelTokenPtr cancelToken);

    [[nodiscard]] QCoro::Task<CursorPage<CreatorSummary>> fetchCreators(CreatorListQuery query) override;
    [[nodiscard]] QCoro::Task<CreatorDetail> fetchCreator(qint64 creatorId) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchCreatorPosts(qint64 creatorId, QString cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<CreatorSummary>> fetchFollowedCreators(
        std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CreatorFollowMutationResult> setFollowing(
        CreatorSummary creator, bool following) override;
    [[nodiscard]] QCoro::Task<EntryCommunity> enterEntryCommunity(qint64 creatorId) override;

    // Everything a guarded read needs, shared with the reads in flight so they never touch the repository.
    struct Guard;

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<const Guard> m_guard;
};
