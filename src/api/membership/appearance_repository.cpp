/*
 * Sends the appearance requests and decodes their answers with the record decoders. The repository
 * methods are plain functions that pass a copy of the client pointer to free coroutines, so a
 * running request depends on its own parameters and not on the repository object. Nothing is
 * cached or retried here, and exceptions reach the awaiting caller unchanged.
 */
#include "api/membership/appearance_repository.h"

#include "api/client/network_client.h"
#include "api/membership/appearance_records.h"
#include "utils/text.h"

namespace {

// The requests hold the client themselves: a caller may drop the repository while one is under way.
QCoro::Task<AppearanceSnapshot> requestAppearance(std::shared_ptr<NetworkClient> client)
{
    // The decoder travels with the request, so a malformed reply surfaces at the co_await below
    // just as a network failure does.
    auto reading =
        client->get<AppearanceSnapshot>(QStringLiteral("/membership/appearance/v2"), &AppearanceSnapshot::decode);
    AppearanceSnapshot snapshot = co_await std::move(reading);
    co_return snapshot;
}

QCoro::Task<AppearanceOperation> requestAppearanceCommand(std::shared_ptr<NetworkClient> client, Json body)
{
    NetworkRequestArgs args;
    args.data = std::move(body);
    auto writing = client->post<AppearanceOperation>(
        QStringLiteral("/membership/appearance/v2/commands"), &AppearanceOperation::decode, std::move(args));
    AppearanceOperation operation = co_await std::move(writing);
    co_return operation;
}

QCoro::Task<AppearanceOperation> requestAppearanceOperation(std::shared_ptr<NetworkClient> client, QString path)
{
    auto reading = client->get<AppearanceOperation>(std::move(path), &AppearanceOperation::decode);
    AppearanceOperation operation = co_await std::move(reading);
    co_return operation;
}

} // namespace

NetworkAppearanceRepository::NetworkAppearanceRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<AppearanceSnapshot> NetworkAppearanceRepository::load()
{
    return requestAppearance(m_client);
}

QCoro::Task<AppearanceOperation> NetworkAppearanceRepository::submit(AppearanceCommand command)
{
    // The command becomes JSON before the coroutine is entered, so the coroutine owns a finished
    // body and keeps no reference to the command.
    return requestAppearanceCommand(m_client, command.toJson());
}

QCoro::Task<AppearanceOperation> NetworkAppearanceRepository::readOperation(QString operationId)
{
    // Encoding keeps a slash or question mark inside the id from changing which path is requested.
    return requestAppearanceOperation(m_client, QStringLiteral("/membership/operations/v2/") + Text::encodePathSegment(operationId));
}
