#pragma once

#include "api/client/session_refresh_coordinator.h"
#include "platform/http/http_interceptor.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <string>

class AuthTokenStore;
class DurableAuthTokenStore;
class HttpClient;

// Attaches the bearer token to every request and recovers a rejected access token (401 with code 40101 or
// 40102) with one shared refresh and one retry. With a durable store it also stamps each request with the
// session it was sent under, and reports any failure of a request whose session changed as the cancel error
// kSessionSwitchedMessage.
class AuthTokenInterceptor final : public HttpInterceptor {
public:
    // Extra values the interceptor reads and writes.
    static inline const std::string kIdentityKey = "nuvo_auth_identity";
    // Set by callers for requests that must go out without a token (sign-in).
    static inline const std::string kAnonymousKey = "nuvo_anonymous_login";
    static inline const std::string kRetriedKey = "nuvo_auth_retried";
    static inline const QString kSessionSwitchedMessage = QStringLiteral("登录会话已切换");

    // httpClient sends the retries, refreshClient the refresh; both are normally the client this interceptor is
    // installed in, which owns the interceptor, so neither is owned here.
    AuthTokenInterceptor(HttpClient *httpClient, HttpClient *refreshClient, std::shared_ptr<AuthTokenStore> tokenStore,
        SessionRefreshCoordinator::UserSnapshotCallback onUserSnapshot = {});
    ~AuthTokenInterceptor() override;

    QCoro::Task<RequestDecision> onRequest(RequestOptions options) override;
    QCoro::Task<ErrorDecision> onError(HttpError error) override;

    [[nodiscard]] SessionRefreshCoordinator &refreshCoordinator() { return *m_refreshCoordinator; }

private:
    [[nodiscard]] QString currentAccessToken() const;
    // True when the durable store's session is no longer the one the request was stamped with.
    [[nodiscard]] bool sessionSwitched(const RequestOptions &options) const;
    [[nodiscard]] bool shouldRecover(const HttpError &error) const;

    QPointer<HttpClient> m_httpClient;
    std::shared_ptr<AuthTokenStore> m_tokenStore;
    DurableAuthTokenStore *m_durableStore;
    std::unique_ptr<SessionRefreshCoordinator> m_refreshCoordinator;
};
