#pragma once

#include "async/single_flight.h"
#include "platform/http/http_error.h"
#include "utils/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class AuthTokenStore;
class HttpClient;

enum class SessionRefreshStatus {
    // New tokens were stored.
    refreshed,
    // The session moved on meanwhile; nothing was or will be done.
    superseded,
    // The server rejected the refresh token; the session is being ended.
    invalid,
    // The refresh cannot be completed now; the session stays.
    unavailable,
};

// "refreshed", "superseded", ...: the names the "refresh_result" log line uses.
[[nodiscard]] QString sessionRefreshStatusName(SessionRefreshStatus status);

struct SessionRefreshResult final {
    SessionRefreshStatus status = SessionRefreshStatus::superseded;
    // Present only with unavailable: what every waiting request fails with.
    std::optional<HttpError> error;
};

// Exchanges the refresh token for a new pair, one exchange at a time for the whole client: callers that come
// while one runs share its result. The exchange is sent through the same HttpClient as every request (so it
// passes the same interceptors) with an idempotent request id, and never throws: every failure is a verdict.
class SessionRefreshCoordinator final {
public:
    // Business codes of a 401 that a refresh can mend: the access token is invalid or has expired.
    static constexpr qint64 kCodeTokenInvalid = 40101;
    static constexpr qint64 kCodeTokenExpired = 40102;

    using UserSnapshotCallback = std::function<void(const Json &user)>;

    static inline const QString kDefaultRefreshPath = QStringLiteral("/auth/token/refresh");
    static inline const QString kUnavailableMessage = QStringLiteral("登录状态暂时无法恢复，请稍后重试");

    // onUserSnapshot receives the "user" object of a successful answer; its failures are ignored.
    SessionRefreshCoordinator(HttpClient *httpClient, std::shared_ptr<AuthTokenStore> tokenStore,
        UserSnapshotCallback onUserSnapshot = {}, QString refreshPath = kDefaultRefreshPath);
    SessionRefreshCoordinator(const SessionRefreshCoordinator &) = delete;
    SessionRefreshCoordinator &operator=(const SessionRefreshCoordinator &) = delete;

    // Joins the refresh in flight or starts one. A run goes on to its end even if the coordinator goes away.
    QCoro::Task<SessionRefreshResult> refresh();

    [[nodiscard]] bool isRefreshing() const { return m_running.isRunning(); }
    [[nodiscard]] const QString &refreshPath() const { return m_refreshPath; }

private:
    struct Run;

    [[nodiscard]] std::optional<QString> plainRequestId(const QString &refreshToken);
    static QCoro::Task<SessionRefreshResult> loggedRun(std::shared_ptr<Run> run);

    QPointer<HttpClient> m_httpClient;
    std::shared_ptr<AuthTokenStore> m_tokenStore;
    UserSnapshotCallback m_onUserSnapshot;
    QString m_refreshPath;
    SingleFlight<SessionRefreshResult> m_running;
    // Only with a plain store, which cannot keep the id itself: the id made for the last refresh token seen.
    std::optional<QString> m_lastRefreshToken;
    QString m_refreshRequestId;
};
