#pragma once

#include "api/im/contact_discovery_settings.h"

#include <qcoro/qcorotask.h>

// The signed-in user's contact-discovery choice on the server. Failures are the network client's ApiException.
class ContactDiscoveryRepository {
public:
    virtual ~ContactDiscoveryRepository() = default;

    // GET "/me/contact-discovery-settings".
    [[nodiscard]] virtual QCoro::Task<ContactDiscoverySettings> fetch() = 0;
    // POST "/me/contact-discovery-settings/acknowledgements" with the choice and notice version 1.
    [[nodiscard]] virtual QCoro::Task<ContactDiscoverySettings> save(bool discoverable) = 0;
};
