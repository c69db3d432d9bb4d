/*
 * Reads and changes the signed-in user's public ID through one path, GET for the settings and PUT
 * for a change. Both answers go through the same decoder, so a change yields full settings just as
 * a fetch does.
 */
#include "api/profile/network_cobo_id_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/profile/cobo_id_settings.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kCoboIdPath("/me/cobo-id");

CoboIdSettings decodeCoboIdSettings(const Json &data)
{
    return CoboIdSettings::fromJson(ApiDecoders::object(data));
}

} // namespace

NetworkCoboIdRepository::NetworkCoboIdRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<CoboIdSettings> NetworkCoboIdRepository::fetch()
{
    // This copy lives in the coroutine frame and keeps the client alive while the request is
    // suspended, even if the repository is destroyed meanwhile.
    const auto client = m_client;
    auto reading = client->get<CoboIdSettings>(kCoboIdPath, decodeCoboIdSettings);
    co_return co_await std::move(reading);
}

QCoro::Task<CoboIdSettings> NetworkCoboIdRepository::change(QString newId, QString expectedCurrentId)
{
    const auto client = m_client;
    Json body = Json::object();
    body["cobo_id"] = JsonRead::toStd(newId);
    body["expected_current_id"] = JsonRead::toStd(expectedCurrentId);
    NetworkRequestArgs args;
    // The body is moved into the request here, so every member must be set before this line.
    args.data = RequestBody(std::move(body));
    auto changing = client->put<CoboIdSettings>(kCoboIdPath, decodeCoboIdSettings, std::move(args));
    co_return co_await std::move(changing);
}
