#pragma once

#include "models/common/cursor_page.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

struct CommunitySummary;
struct FeedPost;

// Communities, their membership and their posts. Stateless: it builds requests and decodes replies, keeping no
// cache of its own. Every operation lets ApiException through unchanged.
class CommunityRepository {
public:
    virtual ~CommunityRepository() = default;

    [[nodiscard]] virtual QCoro::Task<CursorPage<CommunitySummary>> fetchCommunities(
        std::optional<qint64> creatorId, std::optional<QString> cursor) = 0;
    // scope: "joined" or "created".
    [[nodiscard]] virtual QCoro::Task<CursorPage<CommunitySummary>> fetchMyCommunities(
        QString scope, std::optional<QString> cursor) = 0;
    [[nodiscard]] virtual QCoro::Task<CommunitySummary> fetchCommunity(qint64 communityId) = 0;
    // Sends the community's version as the precondition; a stale one is refused by the server.
    [[nodiscard]] virtual QCoro::Task<CommunitySummary> updateCover(
        CommunitySummary community, QString coverAssetId) = 0;
    // The record as it is after the change, computed from the server's "joined"; joining sends a new
    // idempotency key every time and nothing is retried.
    [[nodiscard]] virtual QCoro::Task<CommunitySummary> setMembership(CommunitySummary community, bool joined) = 0;
    // sort: "hot", "latest" or "featured".
    [[nodiscard]] virtual QCoro::Task<CursorPage<FeedPost>> fetchCommunityPosts(
        qint64 communityId, QString sort, std::optional<QString> cursor) = 0;

protected:
    CommunityRepository() = default;
};
