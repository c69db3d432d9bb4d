/*
 * Supplies what group management changes need around their requests, among them the clock that
 * paces polling and the counter that makes notices reload.
 */
#include "api/chat/group_governance_providers.h"

#include "api/chat/group_governance_repository.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "stores/auth/session_providers.h"
#include "utils/clock.h"

// Hands out a bare pointer that nobody here owns, so a clock put in its place must outlive whoever
// uses it.
const Provider<Clock *> groupGovernanceClockProvider(
    "groupGovernanceClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::shared_ptr<GroupGovernanceRepository>> groupGovernanceRepositoryProvider(
    "groupGovernanceRepositoryProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<GroupGovernanceRepository>(
            ref.watch(networkClientProvider), *ref.read(groupGovernanceClockProvider));
    });

const NotifierProvider<GroupManagementNoticeRefresh> groupManagementNoticeRefreshProvider(
    "groupManagementNoticeRefreshProvider", [](Ref &) { return std::make_shared<GroupManagementNoticeRefresh>(); });
