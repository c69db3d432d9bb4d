#pragma once

#include "api/membership/membership_status_repository.h"

#include <memory>

class NetworkClient;

// Reads "/me/membership-status" in the display environment of this build and accepts only a display-only
// answer for that environment: this client never sells, so a reply that offers a purchase is not trusted.
class NetworkMembershipStatusRepository final : public MembershipStatusRepository {
public:
    explicit NetworkMembershipStatusRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<MembershipStatus> loadMembership() override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
