/*
 * Turns each creator-manager call into one request under /me, sent through the shared client, and
 * decodes the reply's object into a dashboard for the two reads or a delegation for the four
 * writes. The writes carry the caller's idempotency key as a header. Invite names a user and has
 * no version to send, while decide, revoke and exit take a delegation whose id goes into the path
 * and whose version goes into If-Match, so both must be filled in beforehand.
 */
#include "api/mine/network_creator_manager_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/mine/creator_manager_dashboard.h"
#include "utils/json_read.h"

namespace {

CreatorManagerDashboard decodeDashboard(const Json &data)
{
    return CreatorManagerDashboard::fromJson(ApiDecoders::object(data));
}

// The four writes share this decoder, so a change to the reply's shape touches them together.
CreatorManagerDelegation decodeDelegation(const Json &data)
{
    return CreatorManagerDelegation::fromJson(ApiDecoders::object(data));
}

// The version the user saw, in double quotes, and the intent's key.
NetworkRequestArgs versionedWrite(const CreatorManagerDelegation &delegation, const QString &idempotencyKey)
{
    NetworkRequestArgs args;
    // Version 7 becomes the header value "7", quotes included, which is the form HTTP gives an
    // entity tag.
    args.options.headers.set(QStringLiteral("If-Match"), QStringLiteral("\"%1\"").arg(delegation.version));
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    return args;
}

} // namespace

NetworkCreatorManagerRepository::NetworkCreatorManagerRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CreatorManagerDashboard> NetworkCreatorManagerRepository::fetchOwned()
{
    // The coroutine frame holds its own reference, so the client outlives the repository if that
    // is destroyed while the request is pending. The other calls here do the same.
    const auto client = m_client;
    auto reading = client->get<CreatorManagerDashboard>(QStringLiteral("/me/creator-managers"), decodeDashboard);
    co_return co_await std::move(reading);
}

QCoro::Task<CreatorManagerDashboard> NetworkCreatorManagerRepository::fetchIncomingAndManaged()
{
    const auto client = m_client;
    auto reading
        = client->get<CreatorManagerDashboard>(QStringLiteral("/me/creator-manager-invitations"), decodeDashboard);
    co_return co_await std::move(reading);
}

QCoro::Task<CreatorManagerDelegation> NetworkCreatorManagerRepository::invite(
    qint64 managerUserId, QString idempotencyKey)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    Json body = Json::object();
    body["manager_user_id"] = managerUserId;
    args.data = RequestBody(std::move(body));
    // The key is set directly because versionedWrite needs an existing delegation, and an
    // invitation has none yet.
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    auto sending = client->post<CreatorManagerDelegation>(
        QStringLiteral("/me/creator-manager-invitations"), decodeDelegation, std::move(args));
    co_return co_await std::move(sending);
}

QCoro::Task<CreatorManagerDelegation> NetworkCreatorManagerRepository::decide(
    CreatorManagerDelegation delegation, QString decision, QString idempotencyKey)
{
    const auto client = m_client;
    NetworkRequestArgs args = versionedWrite(delegation, idempotencyKey);
    Json body = Json::object();
    // The decision travels in the body and the delegation's id in the path: id 5 posts to
    // /me/creator-manager-invitations/5/decisions.
    body["decision"] = JsonRead::toStd(decision);
    args.data = RequestBody(std::move(body));
    auto sending = client->post<CreatorManagerDelegation>(
        QStringLiteral("/me/creator-manager-invitations/%1/decisions").arg(delegation.id), decodeDelegation,
        std::move(args));
    co_return co_await std::move(sending);
}

QCoro::Task<CreatorManagerDelegation> NetworkCreatorManagerRepository::revoke(
    CreatorManagerDelegation delegation, QString idempotencyKey)
{
    const auto client = m_client;
    // No body is set for the delete: the id is in the path, the version and the key are in the
    // headers.
    auto sending = client->deleteRequest<CreatorManagerDelegation>(
        QStringLiteral("/me/creator-managers/%1").arg(delegation.id), decodeDelegation,
        versionedWrite(delegation, idempotencyKey));
    co_return co_await std::move(sending);
}

QCoro::Task<CreatorManagerDelegation> NetworkCreatorManagerRepository::exit(
    CreatorManagerDelegation delegation, QString idempotencyKey)
{
    const auto client = m_client;
    // Differs from revoke only in the path: revoke acts on /me/creator-managers, exit on
    // /me/managed-creators.
    auto sending = client->deleteRequest<CreatorManagerDelegation>(
        QStringLiteral("/me/managed-creators/%1").arg(delegation.id), decodeDelegation,
        versionedWrite(delegation, idempotencyKey));
    co_return co_await std::move(sending);
}
