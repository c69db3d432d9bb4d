/*
 * Each build of the provider starts with the badge hidden.
 */
#include "viewmodels/diagnostics/environment_badge_state.h"

const NotifierProvider<EnvironmentBadgeState> environmentBadgeProvider(
    "environmentBadgeProvider", [](Ref &) { return std::make_shared<EnvironmentBadgeState>(); });
