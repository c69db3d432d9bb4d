/*
 * Supplies the membership status repository, built over the watched network client, and the clock
 * used by membership reads.
 */
#include "api/membership/membership_status_providers.h"

#include "api/client/network_client_providers.h"
#include "api/membership/network_membership_status_repository.h"
#include "providers/ref.h"
#include "utils/clock.h"

const Provider<std::shared_ptr<MembershipStatusRepository>> membershipStatusRepositoryProvider(
    "membershipStatusRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MembershipStatusRepository> {
        return std::make_shared<NetworkMembershipStatusRepository>(ref.watch(networkClientProvider));
    });

// The pointer refers to the system clock itself and carries no ownership, so users must not delete
// it.
const Provider<Clock *> membershipClockProvider("membershipClockProvider", [](Ref &) { return &Clock::system(); });
