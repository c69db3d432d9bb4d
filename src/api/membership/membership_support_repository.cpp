/*
 * Sends the support calls through the shared network client and gives each call a record decoder,
 * so a reply is checked before the awaiting caller sees it. Reads by id wrap that decoder and also
 * compare the id in the answer with the one asked for. Ids placed in a path are URI-encoded first.
 */
#include "api/membership/membership_support_repository.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

const QString &supportRequestsPath()
{
    static const QString path = QStringLiteral("/me/membership-support-requests");
    return path;
}

} // namespace

NetworkMembershipSupportRepository::NetworkMembershipSupportRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<SupportCapabilities> NetworkMembershipSupportRepository::loadCapabilities()
{
    auto reading = m_client->get<SupportCapabilities>(
        QStringLiteral("/membership/support-capabilities"), &SupportCapabilities::decode);
    co_return co_await std::move(reading);
}

QCoro::Task<SupportOperation> NetworkMembershipSupportRepository::submit(SupportCommand command)
{
    // The command's request id picks the route: without one the body is posted to the collection
    // and creates a question, with "a1" it goes to
    // "/me/membership-support-requests/a1/supplements". Encoding keeps a slash inside the id from
    // adding a path segment.
    QString path = supportRequestsPath();
    if (command.requestId())
        path += QLatin1Char('/') + Text::encodeUriComponent(*command.requestId()) + QStringLiteral("/supplements");
    NetworkRequestArgs args;
    args.data = command.payload();
    args.options.headers.set(QStringLiteral("Idempotency-Key"), command.operationId());
    auto sending = m_client->post<SupportOperation>(path, &SupportOperation::decode, std::move(args));
    co_return co_await std::move(sending);
}

QCoro::Task<SupportPage> NetworkMembershipSupportRepository::listRequests(
    std::optional<QString> cursor, std::optional<QString> orderId)
{
    NetworkRequestArgs args;
    // Pages are requested 20 at a time. The order filter and the cursor are sent only when given,
    // so a plain first page carries nothing but the limit.
    args.queryParameters["limit"] = 20;
    if (orderId)
        args.queryParameters["order_id"] = JsonRead::toStd(*orderId);
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    auto reading = m_client->get<SupportPage>(supportRequestsPath(), &SupportPage::decode, std::move(args));
    co_return co_await std::move(reading);
}

QCoro::Task<SupportRequest> NetworkMembershipSupportRepository::loadRequest(QString requestId)
{
    // The lambda holds its own copy of the id because it runs when the reply arrives. A
    // well-formed record for another request is treated as a data error, so asking for "a1" never
    // yields "a2".
    auto reading = m_client->get<SupportRequest>(
        supportRequestsPath() + QLatin1Char('/') + Text::encodeUriComponent(requestId), [requestId](const Json &data) {
            SupportRequest request = SupportRequest::decode(data);
            if (request.requestId != requestId)
                throwMembershipSupportDataError();
            return request;
        });
    co_return co_await std::move(reading);
}

QCoro::Task<SupportOperation> NetworkMembershipSupportRepository::readOperation(QString operationId)
{
    auto reading = m_client->get<SupportOperation>(
        QStringLiteral("/me/membership-support-operations/") + Text::encodeUriComponent(operationId),
        [operationId](const Json &data) {
            // The decoder has already applied the state rules; this adds the id check, which
            // submit() leaves to its caller.
            SupportOperation operation = SupportOperation::decode(data);
            if (operation.operationId != operationId)
                throwMembershipSupportDataError();
            return operation;
        });
    co_return co_await std::move(reading);
}

const Provider<std::shared_ptr<MembershipSupportRepository>> membershipSupportRepositoryProvider(
    "membershipSupportRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MembershipSupportRepository> {
        return std::make_shared<NetworkMembershipSupportRepository>(ref.watch(networkClientProvider));
    });
