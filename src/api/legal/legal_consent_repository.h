#pragma once

#include "async/cancel_token.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class DurableAuthTokenStore;
class HttpClient;
class HttpInterceptor;
class NetworkClient;
struct AppConfig;

// The signed-in account's consent records on the legal "/api/v2" paths of an API base: the uploads of consent
// proofs and the pages of what the account consented to. Every failure is the ApiException as it came, but for
// the answers this repository refuses (see each call).
class LegalConsentRepository final {
public:
    // Over a client of the app; the legal paths go on the origin of the client's API base, read at each request.
    explicit LegalConsentRepository(std::shared_ptr<NetworkClient> client);
    // The same on the origin of `apiBaseUrl`.
    LegalConsentRepository(std::shared_ptr<NetworkClient> client, QString apiBaseUrl);
    ~LegalConsentRepository();
    LegalConsentRepository(const LegalConsentRepository &) = delete;
    LegalConsentRepository &operator=(const LegalConsentRepository &) = delete;

    // The start-up upload's own repository, before the app's network client exists: an app HTTP client of
    // `config` for `deviceId`, whose token interceptor reads and refreshes the session through `tokens` and
    // whose API errors go to `diagnostics`. close() it when the upload is over.
    [[nodiscard]] static std::shared_ptr<LegalConsentRepository> forStartup(const QString &deviceId,
        std::shared_ptr<DurableAuthTokenStore> tokens, const AppConfig &config, Clock &clock,
        std::shared_ptr<HttpInterceptor> diagnostics);

    // POST of a consent proof `body` to `path`: "/me/legal-consents" for the base proof, "/me/legal-update-consents"
    // for an update. An answer whose "accepted" is not true fails with ClientError::legalState(rejection).
    [[nodiscard]] QCoro::Task<void> upload(
        QString path, Json body, QString rejection, CancelTokenPtr cancelToken = nullptr) const;

    // GET "/me/legal-consents": one page of the account's consent records, the newest for an empty cursor, else
    // those before it (query "before"). The page is checked by LegalConsentHistoryPage::validate.
    [[nodiscard]] QCoro::Task<Json> history(QString cursor, CancelTokenPtr cancelToken) const;

    // Closes a client of its own at once (requests in flight fail with a cancel error); nothing for the app's.
    void close();

private:
    std::shared_ptr<NetworkClient> m_client;
    std::optional<QString> m_apiBaseUrl;
    std::shared_ptr<HttpClient> m_ownHttpClient;
};

// The history endpoint of an API base: the same origin with the path "/api/v2/me/legal-consents".
[[nodiscard]] QString legalHistoryEndpoint(const QString &apiBaseUrl);
