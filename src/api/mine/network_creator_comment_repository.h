#pragma once

#include "api/mine/creator_comment_repository.h"
#include "utils/json.h"

#include <memory>

class CommunityModerationRepository;
class ContentOwnerRepository;
class NetworkClient;
struct NetworkRequestArgs;

// The managed comments over the one network client. The list is read from the version 2 address when the
// content-policy switch is on (version 1 otherwise); a removal by another reason than the author's own delete
// goes through the community moderation hold when a moderation repository is there and either the switch is
// on or moderation is enabled; without either, the switch refuses it and a repository without the switch
// sends the version 1 direct moderation.
class NetworkCreatorCommentRepository final : public CreatorCommentRepository {
public:
    static constexpr const char *kCommunitiesPath = "/me/community-comment-management/communities";
    static constexpr const char *kCommentsPath = "/me/community-comment-management";
    static constexpr const char16_t *kUnsupported = u"当前服务暂不支持处理，请稍后重试";

    NetworkCreatorCommentRepository(std::shared_ptr<NetworkClient> client,
        std::shared_ptr<ContentOwnerRepository> owner, std::shared_ptr<CommunityModerationRepository> moderation,
        bool contentPolicy);

    [[nodiscard]] QCoro::Task<CursorPage<ManagedCommunity>> communities(
        std::optional<qint64> creatorId, std::optional<QString> cursor) override;
    [[nodiscard]] QCoro::Task<CursorPage<ManagedComment>> fetch(std::optional<qint64> communityId,
        std::optional<qint64> creatorId, std::optional<QString> cursor, QString status) override;
    [[nodiscard]] QCoro::Task<void> remove(
        ManagedComment item, QString reasonCode, std::optional<QString> note, QString idempotencyKey) override;

    // The query of a list read: "creator_id" and "community_id" when given, "status", "cursor" when given.
    [[nodiscard]] static NetworkRequestArgs listQuery(std::optional<qint64> communityId,
        std::optional<qint64> creatorId, const std::optional<QString> &cursor, const QString &status);
    // The envelope's data as an object, then a cursor page of records decoded by fromJson.
    [[nodiscard]] static CursorPage<ManagedComment> decodeContentPage(const Json &data);
    [[nodiscard]] static CursorPage<ManagedCommunity> decodeCommunityPage(const Json &data);

private:
    std::shared_ptr<NetworkClient> m_client;
    std::shared_ptr<ContentOwnerRepository> m_owner;
    std::shared_ptr<CommunityModerationRepository> m_moderation;
    bool m_contentPolicy = true;
};
