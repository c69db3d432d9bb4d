#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;
struct MembershipBenefits;
struct MembershipModuleCapabilities;

// The membership module's reads for the signed-in user: which of the module's features are switched on, and the
// benefits it lists. Failures are ApiExceptions, the decoders' included.
class MembershipModuleRepository final {
public:
    explicit MembershipModuleRepository(std::shared_ptr<NetworkClient> client);

    // GET "/membership/module-capabilities".
    [[nodiscard]] QCoro::Task<MembershipModuleCapabilities> fetchCapabilities() const;
    // GET "/membership/benefits/v2".
    [[nodiscard]] QCoro::Task<MembershipBenefits> fetchBenefits() const;

private:
    std::shared_ptr<NetworkClient> m_client;
};
