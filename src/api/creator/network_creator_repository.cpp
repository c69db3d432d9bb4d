/*
 * Turns creator calls into requests on one network client and decodes the answers. The reads build
 * a path and a query and go through creatorGuardedRead, which takes the client, the session check
 * and the cancel token from the shared Guard. The writes, setFollowing and enterEntryCommunity,
 * call the client directly, without that check or token.
 */
#include "api/creator/network_creator_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "api/creator/creator_detail.h"
#include "api/creator/creator_follow_mutation_result.h"
#include "api/creator/creator_summary.h"
#include "api/feed/feed_cursor_page.h"
#include "api/feed/feed_post.h"
#include "platform/http/request_ids.h"
#include "utils/json_read.h"

// Reads hold this through their own shared pointer, so the client, check and token outlive a
// repository destroyed in mid-request.
struct NetworkCreatorRepository::Guard final {
    std::shared_ptr<NetworkClient> client;
    std::function<bool()> sessionCheck;
    CancelTokenPtr cancelToken;
};

namespace {

using CreatorGuard = NetworkCreatorRepository::Guard;

// Typed as cancelled, so callers can tell an ended session from a request that failed.
ApiException creatorSessionEnded()
{
    return ApiException(ApiExceptionType::cancelled, QString::fromUtf16(NetworkCreatorRepository::kSessionEnded));
}

// The tail is appended as given and must bring its own slash: id 7 with "/posts" gives
// "/creators/7/posts".
QString creatorPath(qint64 creatorId, const QString &tail = {})
{
    return QStringLiteral("/creators/") + QString::number(creatorId) + tail;
}

// ApiDecoders::object sees the data first, because cursorPageFromJson alone would read a
// non-object as an empty page.
template<typename T> CursorPage<T> creatorPage(const Json &data)
{
    return cursorPageFromJson(ApiDecoders::object(data), [](const Json &item) { return T::fromJson(item); });
}

// The session check brackets the read's only suspension point: nothing is sent for a retired session, and an
// answer that arrives after the session changed is dropped.
template<typename T>
QCoro::Task<T> creatorGuardedRead(std::shared_ptr<const CreatorGuard> guard, QString path,
    NetworkClient::Decoder<T> decoder, Json query = Json::object())
{
    // The parameters are taken by value, so the coroutine frame owns them across the suspension.
    if (!guard->sessionCheck())
        throw creatorSessionEnded();
    NetworkRequestArgs args;
    args.queryParameters = std::move(query);
    args.cancelToken = guard->cancelToken;
    auto reading = guard->client->get<T>(std::move(path), std::move(decoder), std::move(args));
    T value = co_await std::move(reading);
    // Reached only when the request succeeded; an error thrown by the await passes to the caller
    // as it is.
    if (!guard->sessionCheck())
        throw creatorSessionEnded();
    co_return value;
}

} // namespace

// The order matters: m_client is declared before m_guard, so it copies the pointer before the
// guard's initializer moves it away. With the two declarations swapped, m_client would be null.
NetworkCreatorRepository::NetworkCreatorRepository(
    std::shared_ptr<NetworkClient> client, std::function<bool()> sessionCheck, CancelTokenPtr cancelToken)
    : m_client(client)
    , m_guard(std::make_shared<const Guard>(Guard { std::move(client), std::move(sessionCheck), std::move(cancelToken) }))
{
}

// Filters that are not set are left out of the query instead of being sent empty or false. The
// follower bounds are tested for presence, not value, so a bound of 0 is still sent.
QCoro::Task<CursorPage<CreatorSummary>> NetworkCreatorRepository::fetchCreators(CreatorListQuery query)
{
    Json parameters = Json::object();
    if (!query.category.isEmpty())
        parameters["category"] = JsonRead::toStd(query.category);
    if (!query.sort.isEmpty())
        parameters["sort"] = JsonRead::toStd(query.sort);
    if (query.featured)
        parameters["featured"] = true;
    if (query.minimumFollowers)
        parameters["min_followers"] = *query.minimumFollowers;
    if (query.maximumFollowers)
        parameters["max_followers"] = *query.maximumFollowers;
    if (!query.cursor.isEmpty())
        parameters["cursor"] = JsonRead::toStd(query.cursor);
    return creatorGuardedRead<CursorPage<CreatorSummary>>(
        m_guard, QStringLiteral("/creators"), &creatorPage<CreatorSummary>, std::move(parameters));
}

QCoro::Task<CreatorDetail> NetworkCreatorRepository::fetchCreator(qint64 creatorId)
{
    return creatorGuardedRead<CreatorDetail>(m_guard, creatorPath(creatorId),
        [](const Json &data) { return CreatorDetail::fromJson(ApiDecoders::object(data)); });
}

// An empty cursor is not sent, which leaves the query an empty object.
QCoro::Task<CursorPage<FeedPost>> NetworkCreatorRepository::fetchCreatorPosts(qint64 creatorId, QString cursor)
{
    Json parameters = Json::object();
    if (!cursor.isEmpty())
        parameters["cursor"] = JsonRead::toStd(cursor);
    return creatorGuardedRead<CursorPage<FeedPost>>(
        m_guard, creatorPath(creatorId, QStringLiteral("/posts")), &creatorPage<FeedPost>, std::move(parameters));
}

// A missing cursor and an empty one are treated alike: neither is sent.
QCoro::Task<CursorPage<CreatorSummary>> NetworkCreatorRepository::fetchFollowedCreators(
    std::optional<QString> cursor)
{
    Json parameters = Json::object();
    if (cursor && !cursor->isEmpty())
        parameters["cursor"] = JsonRead::toStd(*cursor);
    return creatorGuardedRead<CursorPage<CreatorSummary>>(
        m_guard, QStringLiteral("/me/followed-creators"), &creatorPage<CreatorSummary>, std::move(parameters));
}

// Following puts to the path and unfollowing deletes the same path, so a call names the wanted
// state and does not toggle it. Of the creator only the id is used.
QCoro::Task<CreatorFollowMutationResult> NetworkCreatorRepository::setFollowing(
    CreatorSummary creator, bool following)
{
    const QString path = QStringLiteral("/me/followed-creators/") + QString::number(creator.id);
    const NetworkClient::Decoder<CreatorFollowMutationResult> decoder
        = [](const Json &data) { return CreatorFollowMutationResult::fromJson(ApiDecoders::object(data)); };
    // The copy in the coroutine frame keeps the client alive during the await, even if the
    // repository goes away; nothing after the suspension uses the members.
    std::shared_ptr<NetworkClient> client = m_client;
    if (following) {
        auto request = client->put<CreatorFollowMutationResult>(path, decoder);
        co_return co_await std::move(request);
    }
    auto request = client->deleteRequest<CreatorFollowMutationResult>(path, decoder);
    co_return co_await std::move(request);
}

// Draws an idempotency key once per call, so calling again draws another. The result is decoded
// from the nested "community" object, not from the whole answer.
QCoro::Task<EntryCommunity> NetworkCreatorRepository::enterEntryCommunity(qint64 creatorId)
{
    NetworkRequestArgs args;
    args.options.headers.set(QStringLiteral("Idempotency-Key"), RequestIds::next());
    std::shared_ptr<NetworkClient> client = m_client;
    auto request = client->post<EntryCommunity>(creatorPath(creatorId, QStringLiteral("/entry-community-memberships")),
        [](const Json &data) { return EntryCommunity::fromJson(JsonRead::lenientObject(ApiDecoders::object(data), "community")); },
        std::move(args));
    co_return co_await std::move(request);
}
