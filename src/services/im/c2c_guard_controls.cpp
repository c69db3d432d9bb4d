/*
 * Defines the pause switch and the counters of the guard work as providers.
 */
#include "services/im/c2c_guard_controls.h"

#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "services/im/c2c_guard_diagnostics.h"

const NotifierProvider<C2cGuardCleanupPause> c2cGuardLocalCleanupPausedProvider(
    "c2cGuardLocalCleanupPausedProvider", [](Ref &) { return std::make_shared<C2cGuardCleanupPause>(); });

// The identity is watched without using its value: the dependency alone makes a change of identity
// build a new object with empty counters.
const Provider<std::shared_ptr<C2cGuardDiagnostics>> c2cGuardDiagnosticsProvider(
    "c2cGuardDiagnosticsProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<C2cGuardDiagnostics>();
    });
