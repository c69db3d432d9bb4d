/*
 * Carries out the bookmark group calls as HTTP requests through a shared network client. Each
 * method builds a path, adds a body or query where needed, and hands the client a decoder that
 * turns the reply into a typed result. The methods are coroutines that take their arguments by
 * value and keep their own reference to the client, so they use nothing of the repository once
 * they wait for the reply.
 */
#include "api/bookmark/network_bookmark_group_repository.h"

#include "api/bookmark/bookmark_group_command.h"
#include "api/bookmark/bookmark_group_operation.h"
#include "api/bookmark/bookmark_groups_snapshot.h"
#include "api/bookmark/bookmark_decoding.h"
#include "utils/json_read.h"
#include "api/bookmark/bookmark_page.h"
#include "api/bookmark/bookmark_relation.h"
#include "api/bookmark/unavailable_bookmark.h"
#include "api/feed/feed_post.h"
#include "api/client/api_decoders.h"
#include "api/client/network_client.h"

#include "utils/text.h"

namespace {

constexpr QLatin1StringView kBookmarkGroupsPath("/me/bookmark-groups");

} // namespace

NetworkBookmarkGroupRepository::NetworkBookmarkGroupRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QString NetworkBookmarkGroupRepository::pathSegment(const QString &id)
{
    // Ids are encoded before they are joined into a path, so that a character such as a slash
    // cannot change which endpoint is addressed.
    return Text::encodeUriComponent(id);
}

QCoro::Task<BookmarkGroupsSnapshot> NetworkBookmarkGroupRepository::listGroups()
{
    // This copy lives in the coroutine frame and keeps the client alive while the request is
    // pending, even if the repository is destroyed meanwhile. The other calls do the same.
    const auto client = m_client;
    auto request = client->get<BookmarkGroupsSnapshot>(kBookmarkGroupsPath, &BookmarkGroupsSnapshot::fromJson);
    co_return co_await std::move(request);
}

QCoro::Task<BookmarkGroupOperation> NetworkBookmarkGroupRepository::execute(BookmarkGroupCommand command)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    // The command is turned into JSON before the first suspension, and the request then owns the
    // body.
    args.data = RequestBody(command.toJson());
    auto request = client->post<BookmarkGroupOperation>(
        kBookmarkGroupsPath + QStringLiteral("/commands"), &BookmarkGroupOperation::fromJson, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<BookmarkGroupOperation> NetworkBookmarkGroupRepository::readOperation(QString operationId)
{
    const auto client = m_client;
    auto request = client->get<BookmarkGroupOperation>(
        QStringLiteral("/membership/operations/") + pathSegment(operationId), &BookmarkGroupOperation::fromJson);
    co_return co_await std::move(request);
}

// Builds the query shared by both list calls. Group "g1" with cursor "c2" gives limit, group_id
// and cursor; the first page of "all" gives only limit.
Json NetworkBookmarkGroupRepository::listQuery(const std::optional<QString> &cursor, const QString &groupId)
{
    Json query = Json::object();
    query["limit"] = kPageLimit;
    // Listing every bookmark is expressed by leaving group_id out. The id "ungrouped" gets no such
    // treatment and is sent like a custom id.
    if (groupId != QLatin1String(BookmarkGroupsSnapshot::kAllGroupId))
        query["group_id"] = groupId.toStdString();
    if (cursor)
        query["cursor"] = cursor->toStdString();
    return query;
}

QCoro::Task<CursorPage<FeedPost>> NetworkBookmarkGroupRepository::listBookmarks(
    std::optional<QString> cursor, QString groupId)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.queryParameters = listQuery(cursor, groupId);
    // The lambda binds the item decoder, because the page decoder takes two arguments and the
    // client supplies only the reply data.
    auto request = client->get<CursorPage<FeedPost>>(QStringLiteral("/me/bookmarks"),
        [](const Json &data) { return bookmarkPageFromJson<FeedPost>(data, &FeedPost::fromJson); }, std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<CursorPage<UnavailableBookmark>> NetworkBookmarkGroupRepository::listUnavailable(
    std::optional<QString> cursor, QString groupId)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.queryParameters = listQuery(cursor, groupId);
    // Same query and page format as the bookmark list; only the path and the item type differ.
    auto request = client->get<CursorPage<UnavailableBookmark>>(QStringLiteral("/me/bookmarks/unavailable"),
        [](const Json &data) {
            return bookmarkPageFromJson<UnavailableBookmark>(data, &UnavailableBookmark::fromJson);
        },
        std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<BookmarkRelation> NetworkBookmarkGroupRepository::readBookmark(QString postId)
{
    const auto client = m_client;
    // The id sits in the middle of this path, so an unencoded slash in it would also displace the
    // "/status" part.
    auto request = client->get<BookmarkRelation>(
        QStringLiteral("/me/bookmarks/") + pathSegment(postId) + QStringLiteral("/status"),
        &BookmarkRelation::fromJson);
    co_return co_await std::move(request);
}

QCoro::Task<bool> NetworkBookmarkGroupRepository::unfavorite(QString postId)
{
    const auto client = m_client;
    auto request = client->deleteRequest<bool>(
        QStringLiteral("/posts/") + pathSegment(postId) + QStringLiteral("/bookmark"), [](const Json &data) {
            // The reply tells whether the post is still bookmarked, while callers ask whether it
            // was removed, hence the negation: false from the service becomes true here.
            return !JsonRead::requireBool(ApiDecoders::object(data), "is_bookmarked", BookmarkDecoding::kNotBoolean);
        });
    co_return co_await std::move(request);
}
