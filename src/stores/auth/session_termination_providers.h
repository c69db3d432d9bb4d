#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "stores/auth/session_termination_coordinator.h"

#include <chrono>
#include <memory>

class SessionCleanupRegistry;

// The time limit of each clean-up step of a sign-out (stored clear, cache sweeps, clean-ups, session clear,
// chat disconnect): 30 s.
extern const Provider<std::chrono::milliseconds> sessionCleanupWaitProvider;
// The time limit of the server's sign-out: 10 s.
extern const Provider<std::chrono::milliseconds> sessionSignOutWaitProvider;
// defaultSessionCleanups(); tests override it with clean-ups of their own.
extern const Provider<std::shared_ptr<const SessionCleanupRegistry>> sessionCleanupRegistryProvider;
// Kept alive for the process.
extern const NotifierProvider<SessionTerminationCoordinator> sessionTerminationCoordinatorProvider;
