#include "viewmodels/legal/legal_history_providers.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "async/cancel_token.h"
#include "platform/session/session_providers.h"
#include "providers/selection.h"
#include "services/legal/legal_runtime.h"
#include "utils/client_error.h"
#include "viewmodels/legal/legal_consent_history.h"


QString legalHistoryEndpoint(const QString &apiBaseUrl)
{
    return LegalRuntime::endpoint(apiBaseUrl, QStringLiteral("/me/legal-consents"));
}

const AsyncProviderFamily<Json, QString> legalHistoryProvider = AsyncProviderFamily<Json, QString>::autoDispose(
    "legalHistoryProvider", [](Ref ref, QString cursor) -> QCoro::Task<Json> {
        const CancelTokenPtr cancel = CancelToken::create();
        ref.onDispose([cancel] { cancel->cancel(QStringLiteral("legal history disposed")); });
        ref.watch(sessionIdentityProvider);
        // Signed out there is nobody to ask for: no request at all, even while a page still listens.
        const bool authenticated = ref.watch(
            select(sessionStoreProvider, [](const SessionState &state) { return state.isAuthenticated(); }));
        if (!authenticated)
            throw ClientError::legalState(QStringLiteral("Signed out"));
        const std::shared_ptr<NetworkClient> client = ref.watch(networkClientProvider);
        NetworkRequestArgs args;
        args.cancelToken = cancel;
        if (!cursor.isEmpty())
            args.queryParameters["before"] = cursor.toStdString();
        auto loading = client->get<Json>(legalHistoryEndpoint(client->apiBaseUrl()),
            [](const Json &data) { return LegalConsentHistory::validate(data); }, std::move(args));
        Json page = co_await std::move(loading);
        co_return page;
    });
