#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/state_holder.h"

#include <memory>

class Clock;
class GroupGovernanceRepository;

// A tick that makes the group management notices reload: whoever wants them reloaded adds 1.
class GroupManagementNoticeRefresh final : public StateHolder<int> {
    Q_OBJECT

public:
    GroupManagementNoticeRefresh() = default;

    void increment() { setState(state() + 1); }
};

// Time between the polls of a management change; the system clock unless a test overrides it.
extern const Provider<Clock *> groupGovernanceClockProvider;
// Rebuilt for every session identity and network client.
extern const Provider<std::shared_ptr<GroupGovernanceRepository>> groupGovernanceRepositoryProvider;
extern const NotifierProvider<GroupManagementNoticeRefresh> groupManagementNoticeRefreshProvider;
