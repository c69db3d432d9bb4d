#include "api/client/auth_token_interceptor.h"

#include "api/client/auth_token_store.h"
#include "platform/http/http_client.h"
#include "utils/json_read.h"

namespace {

constexpr QLatin1StringView kAuthorization("Authorization");
constexpr QLatin1StringView kBearerPrefix("Bearer ");
constexpr int kUnauthorizedStatus = 401;

} // namespace

AuthTokenInterceptor::AuthTokenInterceptor(HttpClient *httpClient, HttpClient *refreshClient,
    std::shared_ptr<AuthTokenStore> tokenStore, SessionRefreshCoordinator::UserSnapshotCallback onUserSnapshot)
    : m_httpClient(httpClient)
    , m_tokenStore(std::move(tokenStore))
    , m_durableStore(dynamic_cast<DurableAuthTokenStore *>(m_tokenStore.get()))
    , m_refreshCoordinator(
          std::make_unique<SessionRefreshCoordinator>(refreshClient, m_tokenStore, std::move(onUserSnapshot)))
{
}

AuthTokenInterceptor::~AuthTokenInterceptor() = default;

QString AuthTokenInterceptor::currentAccessToken() const
{
    const auto snapshot = m_tokenStore ? m_tokenStore->read() : std::nullopt;
    return snapshot ? snapshot->accessToken : QString();
}

bool AuthTokenInterceptor::sessionSwitched(const RequestOptions &options) const
{
    // A request without a stamp never reached this interceptor's onRequest (an earlier hook refused it), so it
    // was never sent under any session.
    if (!m_durableStore || !options.extra.is_object() || !options.extra.contains(kIdentityKey))
        return false;
    return m_durableStore->sessionIdentity() != options.extraValue(kIdentityKey);
}

bool AuthTokenInterceptor::shouldRecover(const HttpError &error) const
{
    if (error.statusCode() != kUnauthorizedStatus || !error.response())
        return false;
    const std::optional<qint64> code = JsonRead::toInt(error.response()->data, "code");
    return code == SessionRefreshCoordinator::kCodeTokenInvalid || code == SessionRefreshCoordinator::kCodeTokenExpired;
}

QCoro::Task<RequestDecision> AuthTokenInterceptor::onRequest(RequestOptions options)
{
    // A retry keeps the identity of its first send, so a session change during the refresh is still seen.
    if (m_durableStore && !(options.extra.is_object() && options.extra.contains(kIdentityKey)))
        options.setExtra(kIdentityKey, m_durableStore->sessionIdentity());

    if (options.extraFlag(kAnonymousKey)) {
        options.headers.remove(kAuthorization);
    } else {
        const QString token = currentAccessToken();
        if (!token.isEmpty() && options.path != m_refreshCoordinator->refreshPath()
            && !options.headers.contains(kAuthorization))
            options.headers.set(kAuthorization, kBearerPrefix + token);
    }
    co_return RequestDecision::next(std::move(options));
}

QCoro::Task<ErrorDecision> AuthTokenInterceptor::onError(HttpError error)
{
    if (sessionSwitched(error.requestOptions()))
        co_return ErrorDecision::next(HttpError::cancel(error.requestOptions(), kSessionSwitchedMessage));

    const RequestOptions &sent = error.requestOptions();
    if (sent.extraFlag(kAnonymousKey) || !shouldRecover(error) || sent.path == m_refreshCoordinator->refreshPath()
        || sent.extraFlag(kRetriedKey))
        co_return ErrorDecision::next(std::move(error));

    // A request that carried an older token than the current one was overtaken by another refresh: it only
    // needs to go again with the current token.
    const QString tokenBefore = currentAccessToken();
    if (tokenBefore.isEmpty() || sent.headers.get(kAuthorization) == kBearerPrefix + tokenBefore) {
        const SessionRefreshResult result = co_await m_refreshCoordinator->refresh();
        // An ended or overtaken session hands the request its own 401, which callers report as unauthorized.
        if (result.status != SessionRefreshStatus::refreshed) {
            if (result.status == SessionRefreshStatus::unavailable && result.error)
                co_return ErrorDecision::next(result.error->withRequest(error.requestOptions()));
            co_return ErrorDecision::next(std::move(error));
        }
    }

    const QString token = currentAccessToken();
    if (token.isEmpty())
        co_return ErrorDecision::next(std::move(error));
    // A refresh that switched the user advanced the session; the answer would belong to another account.
    if (sessionSwitched(error.requestOptions()))
        co_return ErrorDecision::next(HttpError::cancel(error.requestOptions(), kSessionSwitchedMessage));
    if (!m_httpClient)
        co_return ErrorDecision::next(std::move(error));

    RequestOptions retry = error.requestOptions();
    retry.setExtra(kRetriedKey, true);
    retry.headers.set(kAuthorization, kBearerPrefix + token);
    std::optional<HttpResponse> response;
    std::optional<HttpError> retryFailure;
    try {
        response = co_await m_httpClient->fetch(std::move(retry));
    } catch (const HttpError &failure) {
        retryFailure = failure;
    }
    if (response)
        co_return ErrorDecision::resolve(std::move(*response));
    co_return ErrorDecision::next(std::move(*retryFailure));
}
