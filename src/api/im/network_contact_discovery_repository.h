/*
 * Offers the contact discovery settings over HTTP, as one call that reads them and one that saves
 * the choice, both through a shared client.
 */
#pragma once

#include "api/im/contact_discovery_repository.h"

#include <memory>

class NetworkClient;

class NetworkContactDiscoveryRepository final : public ContactDiscoveryRepository {
public:
    explicit NetworkContactDiscoveryRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<ContactDiscoverySettings> fetch() override;
    [[nodiscard]] QCoro::Task<ContactDiscoverySettings> save(bool discoverable) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
