/*
 * Declares the network-backed community repository, whose asynchronous methods each return a task
 * to be awaited for a record or a page.
 */
#pragma once

#include "api/community/community_repository.h"

#include <memory>

// A forward declaration is enough for the shared_ptr member and keeps the client's header out of
// files that include this one.
class NetworkClient;

class NetworkCommunityRepository final : public CommunityRepository {
public:
    // Used by fetchCommunityPosts when the caller passes an empty sort.
    static constexpr const char *kDefaultPostSort = "latest";

    explicit NetworkCommunityRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<CursorPage<CommunitySummary>> fetchCommunities(
        std::optional<qint64> creatorId, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<CommunitySummary>> fetchMyCommunities(
        QString scope, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CommunitySummary> fetchCommunity(qint64 communityId) override;
    [[nodiscard]] QCoro::Task<CommunitySummary> updateCover(CommunitySummary community, QString coverAssetId) override;
    [[nodiscard]] QCoro::Task<CommunitySummary> setMembership(CommunitySummary community, bool joined) override;
    [[nodiscard]] QCoro::Task<CursorPage<FeedPost>> fetchCommunityPosts(
        qint64 communityId, QString sort, std::optional<QString> cursor) override;

    // The record after a membership answer whose "joined" is `joined`.
    [[nodiscard]] static CommunitySummary afterMembership(const CommunitySummary &community, bool joined);

private:
    // Must not be null: the request methods dereference it without a test.
    std::shared_ptr<NetworkClient> m_client;
};
