/*
 * Fetches one user's decoration. The public method checks the id and passes a share of the client
 * to a free coroutine, which therefore does not need the repository while it waits. The reply goes
 * through ApiDecoders::object before fromJson looks up its members.
 */
#include "api/membership/membership_public_projection_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/membership/membership_public_projection.h"

#include <stdexcept>

namespace {

QCoro::Task<MembershipPublicProjection> fetchMembershipProjection(std::shared_ptr<NetworkClient> client, qint64 userId)
{
    auto reading = client->get<MembershipPublicProjection>(
        QStringLiteral("/users/%1/membership-appearance/v2").arg(userId),
        [](const Json &data) { return MembershipPublicProjection::fromJson(ApiDecoders::object(data)); });
    MembershipPublicProjection projection = co_await std::move(reading);
    co_return projection;
}

// As this is a coroutine, the exception is held in the task and surfaces when the caller awaits
// it, not when fetch is called. The co_return is never reached, but it is what makes the function
// a coroutine.
QCoro::Task<MembershipPublicProjection> refuseMembershipProjection()
{
    throw std::invalid_argument("userId must be positive");
    co_return MembershipPublicProjection::empty();
}

} // namespace

NetworkMembershipPublicProjectionRepository::NetworkMembershipPublicProjectionRepository(
    std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<MembershipPublicProjection> NetworkMembershipPublicProjectionRepository::fetch(qint64 userId)
{
    if (userId <= 0)
        return refuseMembershipProjection();
    return fetchMembershipProjection(m_client, userId);
}
