/*
 * Reads the contact discovery settings and records the user's choice. Both calls decode the reply
 * with the same function, so save() yields the state the server answered with, not an echo of its
 * argument.
 */
#include "api/im/network_contact_discovery_repository.h"

#include "api/client/network_client.h"

NetworkContactDiscoveryRepository::NetworkContactDiscoveryRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<ContactDiscoverySettings> NetworkContactDiscoveryRepository::fetch()
{
    // This copy lives in the coroutine frame and keeps the client alive across the wait, even if
    // the repository is destroyed meanwhile.
    const auto client = m_client;
    auto request = client->get<ContactDiscoverySettings>(
        QStringLiteral("/me/contact-discovery-settings"), &ContactDiscoverySettings::fromJson);
    ContactDiscoverySettings settings = co_await std::move(request);
    co_return settings;
}

QCoro::Task<ContactDiscoverySettings> NetworkContactDiscoveryRepository::save(bool discoverable)
{
    const auto client = m_client;
    Json body = Json::object();
    body["discoverable"] = discoverable;
    // The choice travels with the version of the notice this client is built with, tying the two
    // together in one request.
    body["notice_version"] = ContactDiscoverySettings::kNoticeVersion;
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    auto request = client->post<ContactDiscoverySettings>(QStringLiteral("/me/contact-discovery-settings/acknowledgements"),
        &ContactDiscoverySettings::fromJson, std::move(args));
    ContactDiscoverySettings settings = co_await std::move(request);
    co_return settings;
}
