#pragma once

#include "providers/provider.h"

#include <memory>

class GroupSummaryCache;

// The one cache of the process, in the group stores' device preferences, scoped to "prod" and the build's API base.
extern const Provider<std::shared_ptr<GroupSummaryCache>> groupSummaryCacheProvider;
// No value of its own: while it lives, an account's lists are cleared as soon as the session stops being that
// signed-in account (sign-out, a switch, a lost sign-in). Kept alive by the app root.
extern const Provider<bool> groupSummaryCacheLifecycleProvider;
