/*
 * Sends the home requests through the network client, giving it a decoder for each answer. Both
 * calls build the request, move the decoder into it and await the result; nothing is caught here,
 * so a failure passes to the awaiting caller.
 */
#include "api/home/network_home_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "utils/clock.h"
#include "utils/json_read.h"

NetworkHomeRepository::NetworkHomeRepository(std::shared_ptr<NetworkClient> client, Clock &clock)
    : m_client(std::move(client))
    , m_clock(&clock)
{
}

QCoro::Task<HomeContent> NetworkHomeRepository::fetchHome(QString category)
{
    NetworkRequestArgs args;
    // This category is requested by leaving the parameter out; any other text is sent as it is.
    if (category != QLatin1String("recommend"))
        args.queryParameters["category"] = JsonRead::toStd(category);
    // Named for the offline page cache, which is built disabled: the request always reaches the server.
    args.offlineSection = QStringLiteral("home");
    args.offlineView = QStringLiteral("home:") + category;
    // The decoder captures the clock pointer rather than the repository, and asks for the time
    // only when it runs, so post ages count from decoding and not from sending.
    Clock *clock = m_clock;
    auto decoder = [clock](const Json &data) { return HomeContent::fromServerJson(ApiDecoders::object(data), clock->now()); };
    auto request = m_client->get<HomeContent>(QStringLiteral("/home"), std::move(decoder), std::move(args));
    co_return co_await std::move(request);
}

QCoro::Task<HomeFollowState> NetworkHomeRepository::setCreatorFollow(qint64 creatorId, bool following)
{
    const QString path = QStringLiteral("/me/followed-creators/") + QString::number(creatorId);
    auto decoder = [creatorId](const Json &value) {
        const Json &data = ApiDecoders::object(value);
        HomeFollowState state;
        const qint64 answered = JsonRead::lenientParsedInt(data, "creator_id");
        // An id of 0 counts as not answered: a request for creator 7 whose answer lacks creator_id
        // still yields 7.
        state.creatorId = answered != 0 ? answered : creatorId;
        state.isFollowing = JsonRead::lenientTrueOrOne(data, "is_following");
        state.followerCount = JsonRead::lenientParsedInt(data, "follower_count");
        state.changed = JsonRead::lenientTrueOrOne(data, "changed");
        state.projectionPending = JsonRead::lenientTrueOrOne(data, "projection_pending");
        return state;
    };
    // Following and unfollowing differ only in the HTTP method; path and decoder are shared, and
    // the decoder is moved in just one of the two branches.
    if (following) {
        auto request = m_client->put<HomeFollowState>(path, std::move(decoder));
        co_return co_await std::move(request);
    }
    auto request = m_client->deleteRequest<HomeFollowState>(path, std::move(decoder));
    co_return co_await std::move(request);
}
