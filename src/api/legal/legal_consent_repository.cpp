/*
 * Uploads consent proofs and reads the consent history through a network client. Both calls build
 * their address from the repository's own API base if it has one, else from the client's, and run
 * in free coroutines that share ownership of the client. A repository made by forStartup also
 * keeps its HTTP client so that close() can shut it.
 */
#include "api/legal/legal_consent_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/app_http_client.h"
#include "api/client/auth_token_interceptor.h"
#include "api/client/auth_token_store.h"
#include "api/client/network_client.h"
#include "api/legal/legal_consent_history_page.h"
#include "api/legal/legal_endpoint.h"
#include "config/app_config.h"
#include "platform/http/http_client.h"
#include "utils/client_error.h"

namespace {

// The requests hold the client themselves: a caller may drop the repository while one is under way.
QCoro::Task<void> postConsent(std::shared_ptr<NetworkClient> client, std::optional<QString> apiBaseUrl, QString path,
    Json body, QString rejection, CancelTokenPtr cancelToken)
{
    // A base that LegalEndpoint refuses throws inside the coroutine, so the caller meets the error
    // on awaiting the task and nothing is sent.
    const QString url = LegalEndpoint::v2(apiBaseUrl ? *apiBaseUrl : client->apiBaseUrl(), path);
    NetworkRequestArgs args;
    args.data = std::move(body);
    args.cancelToken = std::move(cancelToken);
    // A successful HTTP answer is not enough: "accepted" must be the JSON boolean true, so 1 or
    // "true" is rejected. The lambda copies the rejection text because it runs once the reply is
    // there.
    auto posting = client->post<bool>(url,
        [rejection](const Json &data) {
            const Json &object = ApiDecoders::object(data);
            const auto accepted = object.find("accepted");
            if (accepted == object.end() || !accepted->is_boolean() || !accepted->get<bool>())
                throw ClientError::legalState(rejection);
            return true;
        },
        std::move(args));
    co_await std::move(posting);
}

QCoro::Task<Json> readConsentHistory(
    std::shared_ptr<NetworkClient> client, std::optional<QString> apiBaseUrl, QString cursor, CancelTokenPtr cancelToken)
{
    NetworkRequestArgs args;
    args.cancelToken = std::move(cancelToken);
    // An empty cursor sends no "before" at all, so passing back an empty "next_cursor" would load
    // the newest page again.
    if (!cursor.isEmpty())
        args.queryParameters["before"] = cursor.toStdString();
    // Validation runs as the decoder, so a malformed page fails the request instead of reaching
    // the caller.
    auto loading = client->get<Json>(legalHistoryEndpoint(apiBaseUrl ? *apiBaseUrl : client->apiBaseUrl()),
        [](const Json &data) { return LegalConsentHistoryPage::validate(data); }, std::move(args));
    Json page = co_await std::move(loading);
    co_return page;
}

} // namespace

LegalConsentRepository::LegalConsentRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

LegalConsentRepository::LegalConsentRepository(std::shared_ptr<NetworkClient> client, QString apiBaseUrl)
    : m_client(std::move(client))
    , m_apiBaseUrl(std::move(apiBaseUrl))
{
}

LegalConsentRepository::~LegalConsentRepository() = default;

std::shared_ptr<LegalConsentRepository> LegalConsentRepository::forStartup(const QString &deviceId,
    std::shared_ptr<DurableAuthTokenStore> tokens, const AppConfig &config, Clock &clock,
    std::shared_ptr<HttpInterceptor> diagnostics)
{
    // The interceptor receives plain pointers to the client it serves and must not use them after
    // that client is gone; the token store is shared.
    const TokenInterceptorFactory interceptor = [tokens](HttpClient &client, OnUserSnapshot onUserSnapshot) {
        return std::make_shared<AuthTokenInterceptor>(&client, &client, tokens, std::move(onUserSnapshot));
    };
    const std::shared_ptr<HttpClient> httpClient
        = buildAppHttpClient(deviceId, interceptor, false, {}, config, clock, std::move(diagnostics));
    NetworkClientSettings settings;
    settings.httpClient = httpClient;
    auto repository
        = std::make_shared<LegalConsentRepository>(std::make_shared<NetworkClient>(std::move(settings)), config.apiBaseUrl());
    // Kept besides the network client because close() needs the HTTP client itself. It stays null
    // in repositories built by the constructors, which is how close() knows to leave their client
    // alone.
    repository->m_ownHttpClient = httpClient;
    return repository;
}

QCoro::Task<void> LegalConsentRepository::upload(
    QString path, Json body, QString rejection, CancelTokenPtr cancelToken) const
{
    // Not a coroutine itself: it passes copies of the members on, so the returned task does not
    // refer to the repository.
    return postConsent(
        m_client, m_apiBaseUrl, std::move(path), std::move(body), std::move(rejection), std::move(cancelToken));
}

QCoro::Task<Json> LegalConsentRepository::history(QString cursor, CancelTokenPtr cancelToken) const
{
    return readConsentHistory(m_client, m_apiBaseUrl, std::move(cursor), std::move(cancelToken));
}

void LegalConsentRepository::close()
{
    if (m_ownHttpClient)
        m_ownHttpClient->close(true);
}

QString legalHistoryEndpoint(const QString &apiBaseUrl)
{
    return LegalEndpoint::v2(apiBaseUrl, QStringLiteral("/me/legal-consents"));
}
