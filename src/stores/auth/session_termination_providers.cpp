/*
 * Defines the providers behind a sign-out: two time limits, the clean-up registry and the
 * coordinator. The coordinator gets the Ref and reads the other three through it at the start of
 * each run.
 */
#include "stores/auth/session_termination_providers.h"

#include "stores/auth/session_cleanup_registry.h"

using namespace std::chrono_literals;

const Provider<std::chrono::milliseconds> sessionCleanupWaitProvider(
    "sessionCleanupWaitProvider", [](Ref &) { return std::chrono::milliseconds(30s); });

const Provider<std::chrono::milliseconds> sessionSignOutWaitProvider(
    "sessionSignOutWaitProvider", [](Ref &) { return std::chrono::milliseconds(10s); });

const Provider<std::shared_ptr<const SessionCleanupRegistry>> sessionCleanupRegistryProvider(
    "sessionCleanupRegistryProvider", [](Ref &) -> std::shared_ptr<const SessionCleanupRegistry> {
        // Shared as const: a run keeps its own pointer to the registry and can only read it.
        return std::make_shared<const SessionCleanupRegistry>(defaultSessionCleanups());
    });

const NotifierProvider<SessionTerminationCoordinator> sessionTerminationCoordinatorProvider(
    "sessionTerminationCoordinatorProvider",
    [](Ref &ref) { return std::make_shared<SessionTerminationCoordinator>(ref); });
