/*
 * Fetches another user's profile and pages of that user's posts. Both methods put the user id in
 * the path, give the client a decoder and await the result. The caller drives the paging by
 * passing a cursor, or an empty string for the first page.
 */
#include "api/profile/network_public_user_profile_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/feed/feed_cursor_page.h"
#include "api/profile/public_user_profile.h"
#include "utils/json_read.h"

NetworkPublicUserProfileRepository::NetworkPublicUserProfileRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<PublicUserProfile> NetworkPublicUserProfileRepository::fetchProfile(qint64 userId)
{
    const auto client = m_client;
    auto reading = client->get<PublicUserProfile>(QStringLiteral("/users/%1/profile").arg(userId),
        [](const Json &data) { return PublicUserProfile::fromJson(data); });
    co_return co_await std::move(reading);
}

QCoro::Task<CursorPage<FeedPost>> NetworkPublicUserProfileRepository::fetchPosts(qint64 userId, QString cursor)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.queryParameters = Json::object();
    args.queryParameters["limit"] = 20;
    // An empty cursor is left out rather than sent blank, so the first request carries limit=20
    // alone.
    if (!cursor.isEmpty())
        args.queryParameters["cursor"] = JsonRead::toStd(cursor);
    auto reading = client->get<CursorPage<FeedPost>>(QStringLiteral("/users/%1/posts").arg(userId),
        [](const Json &data) {
            // The object check is made here because the page decoder is handed the object itself;
            // PublicUserProfile::fromJson makes that check on its own.
            return cursorPageFromJson(ApiDecoders::object(data), [](const Json &item) { return FeedPost::fromJson(item); });
        },
        std::move(args));
    co_return co_await std::move(reading);
}
