/*
 * Wires the session objects together through providers. The store receives its first tokens as a
 * value but looks up its other dependencies through functions, and the identity is derived from
 * the store's state. By default there are no initial tokens and persistence stays in memory, so a
 * session begins signed out unless these are overridden.
 */
#include "platform/session/session_providers.h"

#include "platform/session/memory_session_persistence.h"
#include "providers/selection.h"

const Provider<std::optional<AuthTokenSnapshot>> initialAuthTokensProvider(
    "initialAuthTokensProvider", [](Ref &) { return std::optional<AuthTokenSnapshot>(); });

const Provider<std::shared_ptr<SessionPersistence>> sessionPersistenceProvider("sessionPersistenceProvider",
    [](Ref &) -> std::shared_ptr<SessionPersistence> { return std::make_shared<MemorySessionPersistence>(); });

const NotifierProvider<SessionTerminationBarrier> sessionTerminationBarrierProvider(
    "sessionTerminationBarrierProvider", [](Ref &) { return std::make_shared<SessionTerminationBarrier>(); });

const NotifierProvider<SessionKickedOutNotice> sessionKickedOutNoticeProvider(
    "sessionKickedOutNoticeProvider", [](Ref &) { return std::make_shared<SessionKickedOutNotice>(); });

const NotifierProvider<SessionStore> sessionStoreProvider("sessionStoreProvider", [](Ref &ref) {
    // The store outlives this call; it reads the container through a copy of its Ref at each write.
    const Ref self = ref;
    SessionStoreDependencies dependencies;
    dependencies.initialTokens = ref.read(initialAuthTokensProvider);
    // Looked up on each call rather than captured here, so building the store does not itself
    // create the persistence or the barrier.
    dependencies.persistence = [self] { return self.read(sessionPersistenceProvider); };
    dependencies.barrier = [self] { return self.read(sessionTerminationBarrierProvider.notifier()); };
    dependencies.clearDiagnostics = [self] {
        // The provider may hold an empty function, and calling that would throw.
        if (const auto clear = self.read(sessionDiagnosticsClearProvider))
            clear();
    };
    return std::make_shared<SessionStore>(std::move(dependencies));
});

const Provider<SessionIdentity> sessionIdentityProvider("sessionIdentityProvider", [](Ref &ref) {
    // A state change that keeps the generation and the trimmed user id yields an equal identity.
    return ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return SessionIdentity::of(state); }));
});
