/*
 * Lists managed comments and their communities, and removes comments by one of three routes. Both
 * reads build a query, send a GET and decode a cursor page. A removal tries the author's own
 * delete first, then the moderation hold, then the direct moderation request, and the
 * content-policy switch affects both the list address and that choice. The coroutines copy the
 * members they need before suspending, so they do not touch the repository afterwards.
 */
#include "api/mine/network_creator_comment_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/community/community_moderation_repository.h"
#include "api/feed/content_policy_endpoint.h"
#include "api/feed/feed_cursor_page.h"
#include "api/mine/managed_comment.h"
#include "api/mine/managed_community.h"
#include "api/post/content_owner_repository.h"
#include "utils/json_read.h"

NetworkCreatorCommentRepository::NetworkCreatorCommentRepository(std::shared_ptr<NetworkClient> client,
    std::shared_ptr<ContentOwnerRepository> owner, std::shared_ptr<CommunityModerationRepository> moderation,
    bool contentPolicy)
    : m_client(std::move(client))
    , m_owner(std::move(owner))
    , m_moderation(std::move(moderation))
    , m_contentPolicy(contentPolicy)
{
}

NetworkRequestArgs NetworkCreatorCommentRepository::listQuery(std::optional<qint64> communityId,
    std::optional<qint64> creatorId, const std::optional<QString> &cursor, const QString &status)
{
    NetworkRequestArgs args;
    // Only an absent id is left out; an id of 0 is still sent. The status is sent even when empty.
    if (creatorId)
        args.queryParameters["creator_id"] = *creatorId;
    if (communityId)
        args.queryParameters["community_id"] = *communityId;
    args.queryParameters["status"] = JsonRead::toStd(status);
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    return args;
}

CursorPage<ManagedComment> NetworkCreatorCommentRepository::decodeContentPage(const Json &data)
{
    // The object check comes first, so data of another shape fails with the decoder's error before
    // any comment is read.
    return cursorPageFromJson(ApiDecoders::object(data), &ManagedComment::fromJson);
}

CursorPage<ManagedCommunity> NetworkCreatorCommentRepository::decodeCommunityPage(const Json &data)
{
    return cursorPageFromJson(ApiDecoders::object(data), &ManagedCommunity::fromJson);
}

QCoro::Task<CursorPage<ManagedCommunity>> NetworkCreatorCommentRepository::communities(
    std::optional<qint64> creatorId, std::optional<QString> cursor)
{
    // The local copy keeps the client alive until the reply arrives, even if the repository is
    // destroyed meanwhile.
    const auto client = m_client;
    NetworkRequestArgs args;
    if (creatorId)
        args.queryParameters["creator_id"] = *creatorId;
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto reading = client->get<CursorPage<ManagedCommunity>>(
        QString::fromLatin1(kCommunitiesPath), &decodeCommunityPage, std::move(args));
    co_return co_await std::move(reading);
}

QCoro::Task<CursorPage<ManagedComment>> NetworkCreatorCommentRepository::fetch(std::optional<qint64> communityId,
    std::optional<qint64> creatorId, std::optional<QString> cursor, QString status)
{
    const auto client = m_client;
    const QString path = QString::fromLatin1(kCommentsPath);
    // The switch changes only the address; the query and the decoder are the same for both
    // versions.
    auto reading = client->get<CursorPage<ManagedComment>>(m_contentPolicy ? contentPolicyEndpoint(*client, path) : path,
        &decodeContentPage, listQuery(communityId, creatorId, cursor, status));
    co_return co_await std::move(reading);
}

QCoro::Task<void> NetworkCreatorCommentRepository::remove(
    ManagedComment item, QString reasonCode, std::optional<QString> note, QString idempotencyKey)
{
    const auto client = m_client;
    const auto owner = m_owner;
    const auto moderation = m_moderation;
    const bool contentPolicy = m_contentPolicy;
    // This route comes before any moderation check, needs the owner repository, and uses neither
    // the note nor the idempotency key.
    if (reasonCode == QLatin1String(kAuthorDelete)) {
        co_await owner->deleteContent(OwnedContentType::comment, item.id);
        co_return;
    }
    bool viaHold = false;
    if (moderation) {
        // With the switch on, the hold is chosen without asking. Only with it off is enabled()
        // awaited, and a failure there ends the removal before anything is sent.
        viaHold = contentPolicy;
        if (!viaHold) {
            auto asking = moderation->enabled();
            viaHold = co_await std::move(asking);
        }
    }
    if (viaHold) {
        co_await moderation->hold(item.communityId, QStringLiteral("comment"), item.id, idempotencyKey, note, reasonCode);
        co_return;
    }
    // Reached with the switch on only when there is no moderation repository. Throwing here keeps
    // the direct request below for the switched-off case.
    if (contentPolicy)
        throw ApiException(ApiExceptionType::business, QString::fromUtf16(kUnsupported));
    NetworkRequestArgs args;
    Json body = Json::object();
    body["action"] = "delete";
    body["reason_code"] = JsonRead::toStd(reasonCode);
    // An absent note is sent as an explicit null, so the body has the same three keys either way.
    body["reason_note"] = note ? Json(JsonRead::toStd(*note)) : Json(nullptr);
    args.data = RequestBody(std::move(body));
    // The hold above receives the same key. A caller repeating one removal should pass the same
    // key again, so the server can recognise the repeat.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    // The reply must be an object, but its content is not used; the true only gives the typed
    // request a result to carry.
    auto sending = client->post<bool>(
        QStringLiteral("/communities/%1/comments/%2/moderations").arg(item.communityId).arg(item.id),
        [](const Json &data) {
            (void)ApiDecoders::object(data);
            return true;
        },
        std::move(args));
    (void)co_await std::move(sending);
}
