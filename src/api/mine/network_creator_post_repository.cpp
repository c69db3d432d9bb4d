/*
 * Lists and removes managed posts by reusing the comment repository's query builder, page decoder
 * and communities call, so a post comes back as a ManagedComment. A read goes to an address worked
 * out from the client and the posts path. A removal goes one of two ways, chosen by its reason
 * code.
 */
#include "api/mine/network_creator_post_repository.h"

#include "api/client/network_client.h"
#include "api/community/community_moderation_repository.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/mine/managed_comment.h"
#include "api/mine/managed_community.h"
#include "api/mine/network_creator_comment_repository.h"
#include "api/post/content_owner_repository.h"

// m_scope is built from the members and not the parameters, which have been moved from by then. It
// must stay declared after them, since members are initialised in declaration order.
NetworkCreatorPostRepository::NetworkCreatorPostRepository(std::shared_ptr<NetworkClient> client,
    std::shared_ptr<ContentOwnerRepository> owner, std::shared_ptr<CommunityModerationRepository> moderation)
    : m_client(std::move(client))
    , m_owner(std::move(owner))
    , m_moderation(std::move(moderation))
    // The switch does not matter for the communities, the one call made through it.
    , m_scope(std::make_unique<NetworkCreatorCommentRepository>(m_client, m_owner, m_moderation, false))
{
}

// Defined here, where NetworkCreatorCommentRepository is a complete type; the header
// forward-declares it, and unique_ptr's deleter needs the definition.
NetworkCreatorPostRepository::~NetworkCreatorPostRepository() = default;

QCoro::Task<CursorPage<ManagedCommunity>> NetworkCreatorPostRepository::communities(
    std::optional<qint64> creatorId, std::optional<QString> cursor)
{
    return m_scope->communities(creatorId, std::move(cursor));
}

QCoro::Task<CursorPage<ManagedComment>> NetworkCreatorPostRepository::fetch(std::optional<qint64> communityId,
    std::optional<qint64> creatorId, std::optional<QString> cursor, QString status)
{
    const auto client = m_client;
    auto reading = client->get<CursorPage<ManagedComment>>(
        contentPolicyEndpoint(*client, QString::fromLatin1(kPostsPath)),
        &NetworkCreatorCommentRepository::decodeContentPage,
        NetworkCreatorCommentRepository::listQuery(communityId, creatorId, cursor, status));
    co_return co_await std::move(reading);
}

QCoro::Task<void> NetworkCreatorPostRepository::remove(
    ManagedComment item, QString reasonCode, std::optional<QString> note, QString idempotencyKey)
{
    // Both pointers are copied into the coroutine frame, so a removal under way does not depend on
    // this repository staying alive.
    const auto owner = m_owner;
    const auto moderation = m_moderation;
    if (reasonCode == QLatin1String(kAuthorDelete)) {
        // This branch passes on neither the note nor the idempotency key; those go with the hold
        // below.
        co_await owner->deleteContent(OwnedContentType::post, item.id);
        co_return;
    }
    co_await moderation->hold(item.communityId, QStringLiteral("post"), item.id, idempotencyKey, note, reasonCode);
}
