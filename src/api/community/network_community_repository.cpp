/*
 * Reads communities and their posts page by page, and changes a community's cover or the viewer's
 * membership, over a shared NetworkClient. The coroutines build path, query and headers first,
 * hold the client in a local shared_ptr across the wait, and let request errors reach the caller.
 * The two community listings carry offline cache tags; the post listing does not. Cover updates
 * return the server's record, whereas a membership change returns the caller's record adjusted by
 * afterMembership.
 */
#include "api/community/network_community_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/community/community_summary.h"
#include "api/feed/feed_cursor_page.h"
#include "api/feed/feed_post.h"
#include "platform/http/request_ids.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <algorithm>

namespace {

// Shared by fetchCommunities and fetchMyCommunities, so changing either constant affects both
// listings.
constexpr QLatin1StringView kCommunityPageCacheSection("discover");
constexpr QLatin1StringView kCommunityPageCacheView("discover:communities");

// With id 7 and the tail "/posts" this gives /communities/7/posts; the default empty tail
// addresses the community itself. The tail must bring its own leading slash.
QString communityPath(qint64 communityId, const QString &tail = {})
{
    return QStringLiteral("/communities/") + QString::number(communityId) + tail;
}

// Page decoder for any record type with a static fromJson taking one JSON item; used here for
// CommunitySummary and FeedPost.
template<typename T> CursorPage<T> communityPage(const Json &data)
{
    return cursorPageFromJson(ApiDecoders::object(data), [](const Json &item) { return T::fromJson(item); });
}

CommunitySummary communityRecord(const Json &data)
{
    return CommunitySummary::fromJson(ApiDecoders::object(data));
}

// An absent cursor and an empty one both leave the key out, so they produce the same request.
void communityAddCursor(Json &query, const std::optional<QString> &cursor)
{
    if (cursor && !cursor->isEmpty())
        query["cursor"] = JsonRead::toStd(*cursor);
}

} // namespace

NetworkCommunityRepository::NetworkCommunityRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CursorPage<CommunitySummary>> NetworkCommunityRepository::fetchCommunities(
    std::optional<qint64> creatorId, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    // The server spells this one key in camel case.
    if (creatorId)
        args.queryParameters["creatorId"] = *creatorId;
    communityAddCursor(args.queryParameters, cursor);
    // One creator's communities are never served from the page cache.
    if (!creatorId)
        args.offlineSection = kCommunityPageCacheSection;
    args.offlineView = kCommunityPageCacheView;
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<CursorPage<CommunitySummary>>(
        QStringLiteral("/communities"), &communityPage<CommunitySummary>, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<CommunitySummary>> NetworkCommunityRepository::fetchMyCommunities(
    QString scope, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    args.queryParameters["scope"] = JsonRead::toStd(scope);
    communityAddCursor(args.queryParameters, cursor);
    args.offlineSection = kCommunityPageCacheSection;
    args.offlineView = kCommunityPageCacheView;
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<CursorPage<CommunitySummary>>(
        QStringLiteral("/me/communities"), &communityPage<CommunitySummary>, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CommunitySummary> NetworkCommunityRepository::fetchCommunity(qint64 communityId)
{
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<CommunitySummary>(communityPath(communityId), &communityRecord);
    co_return co_await std::move(request);
}

// Replaces the cover on condition that the record is still the one the caller read. The community
// passed in must therefore carry the version last received, not a default.
QCoro::Task<CommunitySummary> NetworkCommunityRepository::updateCover(CommunitySummary community, QString coverAssetId)
{
    NetworkRequestArgs args;
    // If-Match expects a quoted entity tag, so version 7 is sent as "7" with the quotes included.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(community.version));
    // The id is trimmed before sending; one made of spaces alone goes out as an empty text, and
    // the key is still present.
    const Json body { { "cover_asset_id", JsonRead::toStd(Text::trim(coverAssetId)) } };
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->patch<CommunitySummary>(communityPath(community.id), body, &communityRecord, std::move(args));
    co_return co_await std::move(request);
}

// Joins with PUT or leaves with DELETE, then rebuilds the record from the answer. The community is
// taken by value because it is read again after the wait, when a caller's reference might no
// longer be valid.
QCoro::Task<CommunitySummary> NetworkCommunityRepository::setMembership(CommunitySummary community, bool joined)
{
    const QString path = communityPath(community.id, QStringLiteral("/membership"));
    // Both branches share this decoder. The server's "joined" decides the result, not the
    // requested value, so a leave that the server answers with joined = true keeps the viewer a
    // member.
    const NetworkClient::Decoder<bool> decoder
        = [](const Json &data) { return JsonRead::lenientTrueOrOneText(ApiDecoders::object(data), "joined"); };
    std::shared_ptr<NetworkClient> client = m_client;
    bool nowJoined = false;
    if (joined) {
        NetworkRequestArgs args;
        // A new key is drawn for every call, so calling the method again counts as a separate join
        // request. The leave branch sends no such key.
        args.options.headers.set(QStringLiteral("Idempotency-Key"), RequestIds::next());
        auto request = client->put<bool>(path, decoder, std::move(args));
        nowJoined = co_await std::move(request);
    } else {
        auto request = client->deleteRequest<bool>(path, decoder);
        nowJoined = co_await std::move(request);
    }
    co_return afterMembership(community, nowJoined);
}

QCoro::Task<CursorPage<FeedPost>> NetworkCommunityRepository::fetchCommunityPosts(
    qint64 communityId, QString sort, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    // An empty sort falls back to kDefaultPostSort; other values are passed on unchecked.
    args.queryParameters["sort"] = JsonRead::toStd(sort.isEmpty() ? QString::fromLatin1(kDefaultPostSort) : sort);
    communityAddCursor(args.queryParameters, cursor);
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->get<CursorPage<FeedPost>>(
        communityPath(communityId, QStringLiteral("/posts")), &communityPage<FeedPost>, std::move(args));
    co_return co_await std::move(request);
}

// Pure function: it changes neither its argument nor anything on the server, and returns an
// adjusted copy.
CommunitySummary NetworkCommunityRepository::afterMembership(const CommunitySummary &community, bool joined)
{
    // Posting follows membership directly, but an owner who is joined still gets canLeave = false.
    const CommunityViewer viewer = community.viewer.copyWith(
        { .isJoined = joined, .canPost = joined, .canLeave = joined && !community.viewer.isOwner() });
    // The count moves only when membership really changes. From 5 members, a new join gives 6 and
    // a leave gives 4, while joining again as a member leaves it at 5.
    const qint64 change = joined == community.viewer.isJoined ? 0 : (joined ? 1 : -1);
    // A stale record (0 members while the viewer counts as joined) must not show a negative count after leaving.
    const qint64 memberCount = std::max<qint64>(0, community.memberCount + change);
    return community.copyWith({ .memberCount = memberCount, .viewer = viewer });
}
