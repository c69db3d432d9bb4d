/*
 * Binds the contact-discovery interface to its network implementation, built on the watched
 * network client and therefore built anew when that client is replaced.
 */
#include "api/im/contact_discovery_repository_providers.h"

#include "api/client/network_client_providers.h"
#include "api/im/network_contact_discovery_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ContactDiscoveryRepository>> contactDiscoveryRepositoryProvider(
    "contactDiscoveryRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ContactDiscoveryRepository> {
        return std::make_shared<NetworkContactDiscoveryRepository>(ref.watch(networkClientProvider));
    });
