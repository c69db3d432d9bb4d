#pragma once

#include "http/api_reply.h"
#include "http/api_request.h"
#include "http/body_limit.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class FaultPlan;
class IdempotencyStore;

// Who may call a route.
enum class RouteAccess {
    Anyone,       // no token needed; a token that comes is ignored
    OptionalUser, // a valid token signs the request in; a token that does not resolve is a 401
    User,         // a valid bearer token is required
};

struct RouteOptions final {
    RouteAccess access = RouteAccess::User;
    // A write whose "Idempotency-Key" replays the first answer for the same user, method, path and body.
    bool idempotent = false;
    // Bodies past this are refused before they are read (uploads name their own limit).
    BodyLimit body = {};
};

// Matches a request's method and path against the routes ("/api/v1/posts/:post_id/comments"; ":name" takes
// one segment, a last "*name" the rest), checks the bearer token, replays idempotent writes, and turns a
// thrown ApiError into the error envelope. A handler runs on the server's one event loop.
class ApiRouter final {
public:
    using Handler = std::function<ApiReply(ApiRequest &)>;
    struct Caller {
        qint64 userId = 0;
        QString sessionId;
    };
    // Resolves a bearer token to its user; throws ApiError (401) for a token that is unknown, expired or revoked.
    using Authenticator = std::function<Caller(const QString &accessToken)>;

    void setAuthenticator(Authenticator authenticator) { m_authenticator = std::move(authenticator); }
    void setIdempotencyStore(IdempotencyStore *store) { m_idempotency = store; }
    // Armed "http:METHOD pattern=STATUS" rules fail the next request of that route with the status.
    void setFaults(FaultPlan *faults) { m_faults = faults; }

    void add(const QByteArray &method, const QString &pattern, Handler handler, RouteOptions options = {});
    // The same route under "/api/v1" and "/api/v2".
    void addBoth(const QByteArray &method, const QString &path, const Handler &handler, RouteOptions options = {});

    [[nodiscard]] ApiReply dispatch(ApiRequest &request) const;
    // Whether any route's pattern matches the path (for the 404/405 distinction and the tests).
    [[nodiscard]] bool knowsPath(const QString &path) const;
    // The body limit of the route a request goes to; the JSON limit when none takes it.
    [[nodiscard]] BodyLimit bodyLimit(const QByteArray &method, const QString &path) const;
    // Whether the request goes to a handler that reads its body as JSON: its route takes JSON, and its token (when
    // the route asks for one) lets it in. A request that is refused before its handler needs no reading.
    [[nodiscard]] bool readsJsonBody(const ApiRequest &request) const;

private:
    struct Route {
        QByteArray method;
        QStringList segments;
        QString pattern;
        Handler handler;
        RouteOptions options;
    };

    [[nodiscard]] static std::optional<QHash<QString, QString>> match(const Route &route, const QStringList &segments);
    // The route's answer, or the failure an armed fault puts in its place.
    [[nodiscard]] ApiReply run(const Route &route, ApiRequest &request) const;
    [[nodiscard]] ApiReply answer(const Route &route, ApiRequest &request) const;
    // The bearer token of the request's Authorization header; empty when it has none.
    [[nodiscard]] static QString bearerToken(const ApiRequest &request);

    QList<Route> m_routes;
    Authenticator m_authenticator;
    IdempotencyStore *m_idempotency = nullptr;
    FaultPlan *m_faults = nullptr;
};

// "/api/v1" followed by path.
[[nodiscard]] inline QString v1(const QString &path) { return QStringLiteral("/api/v1") + path; }
[[nodiscard]] inline QString v2(const QString &path) { return QStringLiteral("/api/v2") + path; }
