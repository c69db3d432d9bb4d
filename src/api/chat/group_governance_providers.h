#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "providers/state_holder.h"

#include <memory>

class Clock;

// A tick that makes the group management notices reload: whoever wants them reloaded adds 1.
class GroupManagementNoticeRefresh final : public StateHolder<int> {
    Q_OBJECT

public:
    GroupManagementNoticeRefresh() = default;

    void increment() { setState(state() + 1); }
};

// groupGovernanceRepositoryProvider (rebuilt for every session identity and network client) is declared with the
// group repository's providers.

// Time between the polls of a management change; the system clock unless a test overrides it.
extern const Provider<Clock *> groupGovernanceClockProvider;
extern const NotifierProvider<GroupManagementNoticeRefresh> groupManagementNoticeRefreshProvider;
