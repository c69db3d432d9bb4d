#include "api/chat/group_governance_providers.h"

#include "providers/ref.h"
#include "utils/clock.h"

const Provider<Clock *> groupGovernanceClockProvider(
    "groupGovernanceClockProvider", [](Ref &) { return &Clock::system(); });

const NotifierProvider<GroupManagementNoticeRefresh> groupManagementNoticeRefreshProvider(
    "groupManagementNoticeRefreshProvider", [](Ref &) { return std::make_shared<GroupManagementNoticeRefresh>(); });
