#pragma once

#include "providers/notifier_provider.h"
#include "providers/provider.h"
#include "services/im/c2c_guard_cleanup_pause.h"

#include <memory>

class C2cGuardDiagnostics;

// The switches and counters of the guard work. While the pause is on, the message center skips the local clean-up
// of terminated conversations and records cleanupPaused.
extern const NotifierProvider<C2cGuardCleanupPause> c2cGuardLocalCleanupPausedProvider;
// Fresh, empty counters for every session identity.
extern const Provider<std::shared_ptr<C2cGuardDiagnostics>> c2cGuardDiagnosticsProvider;
