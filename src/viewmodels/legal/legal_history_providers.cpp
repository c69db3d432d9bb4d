/*
 * Loads one page of consent history per cursor and ties the request to both its listeners and the
 * session. Cancellation is registered before anything can fail or suspend, and the sign-in check
 * comes before the repository is touched.
 */
#include "viewmodels/legal/legal_history_providers.h"

#include "api/legal/legal_consent_repository.h"
#include "api/legal/legal_consent_repository_providers.h"
#include "async/cancel_token.h"
#include "platform/session/session_providers.h"
#include "providers/selection.h"
#include "utils/client_error.h"

const AsyncProviderFamily<Json, QString> legalHistoryProvider = AsyncProviderFamily<Json, QString>::autoDispose(
    "legalHistoryProvider", [](Ref ref, QString cursor) -> QCoro::Task<Json> {
        // Each run has its own token, so disposing an old run cannot cancel the request of a newer
        // one.
        const CancelTokenPtr cancel = CancelToken::create();
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("legal history disposed")); });
        // The value is not used; watching it makes a change of identity load the page again
        // instead of keeping another account's records.
        ref.watch(sessionIdentityProvider);
        // Signed out there is nobody to ask for: no request at all, even while a page still listens.
        const bool authenticated = ref.watch(
            select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
        if (!authenticated)
            throw ClientError::legalState(QStringLiteral("Signed out"));
        const std::shared_ptr<LegalConsentRepository> consents = ref.watch(legalConsentRepositoryProvider);
        auto loading = consents->history(std::move(cursor), cancel);
        Json page = co_await std::move(loading);
        co_return page;
    });
