#pragma once

#include "platform/session/auth_token_snapshot.h"
#include "platform/session/session_identity.h"
#include "platform/session/session_kicked_out_notice.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/notifier_provider.h"
#include "providers/provider.h"

#include <functional>
#include <memory>
#include <optional>

class SessionPersistence;

// The snapshot restored at start-up; none by default, overridden by the application loader.
extern const Provider<std::optional<AuthTokenSnapshot>> initialAuthTokensProvider;
// In-memory by default; the application loader overrides it with the secure-store persistence.
extern const Provider<std::shared_ptr<SessionPersistence>> sessionPersistenceProvider;
// What the store calls to drop the diagnostics records at a new authentication and at every clear:
// the container's DiagnosticErrors::clear (defined in main/, which knows the diagnostics log).
extern const Provider<std::function<void()>> sessionDiagnosticsClearProvider;

extern const NotifierProvider<SessionTerminationBarrier> sessionTerminationBarrierProvider;
extern const NotifierProvider<SessionKickedOutNotice> sessionKickedOutNoticeProvider;
extern const NotifierProvider<SessionStore> sessionStoreProvider;
// (generation, trimmed user id); dependants rebuild only when the record changes by value.
extern const Provider<SessionIdentity> sessionIdentityProvider;
