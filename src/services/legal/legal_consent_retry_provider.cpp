/*
 * Builds and starts the upload retry for the signed-in session. The session triple and the legal
 * runtime are watched, so a change in either builds a new retry, while the session store and the
 * repository are only read.
 */
#include "services/legal/legal_consent_retry_provider.h"

#include "api/legal/legal_consent_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "services/legal/legal_consent_retry.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"

namespace {

// Selecting just these fields, compared as a whole, keeps other session changes from cancelling a
// running upload.
struct SessionTriple {
    std::optional<QString> userId;
    qint64 generation = 0;
    bool authenticated = false;

    friend bool operator==(const SessionTriple &, const SessionTriple &) = default;
};

} // namespace

const Provider<std::shared_ptr<LegalConsentRetry>> legalConsentRetryProvider(
    "legalConsentRetryProvider", [](Ref &ref) -> std::shared_ptr<LegalConsentRetry> {
        const SessionTriple triple = ref.watch(select(sessionStoreProvider, [](const SessionState &state) {
            return SessionTriple{state.userId, state.generation, state.isAuthenticated()};
        }));
        if (!triple.authenticated || !triple.userId || triple.userId->isEmpty())
            return nullptr;

        // Weak, so the callback below does not keep the store alive; a store that is gone counts
        // as a session that has ended.
        const std::weak_ptr<SessionStore> session = ref.read(sessionStoreProvider.notifier());
        const std::shared_ptr<LegalRuntime> legal = ref.watch(legalRuntimeProvider);
        LegalConsentRetry::Dependencies dependencies;
        dependencies.userId = *triple.userId;
        dependencies.consents = ref.read(legalConsentRepositoryProvider);
        dependencies.legal = legal;
        dependencies.remoteState = legal->remoteLegalState();
        dependencies.sessionCurrent = [session, triple]() {
            const auto store = session.lock();
            if (!store)
                return false;
            const SessionState &state = store->state();
            // The same user signing in again, say with generation 5 after 4, still ends the old
            // retry's session.
            return state.isAuthenticated() && state.userId == triple.userId && state.generation == triple.generation;
        };
        // Asked for at each run, so preferences that cannot be opened fail that run and not the
        // building of the retry.
        dependencies.preferences = [legal] { return legal->preferences(); };
        dependencies.clock = &legal->clock();
        auto retry = std::make_shared<LegalConsentRetry>(std::move(dependencies));
        retry->start();
        ref.onDispose([retry]() { retry->dispose(); });
        return retry;
    });
