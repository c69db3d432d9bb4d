/*
 * Keeps the route table and carries a request from path to reply. Dispatching walks the table in
 * the order routes were added, hands the captured parameters to the request, lets an armed fault
 * step in, then checks the token, looks for a stored idempotent answer and calls the handler.
 * Exceptions derived from ApiError, Json::exception or std::exception become error envelopes on
 * the way out. The body limit and JSON questions use the same matching, so they settle on the
 * route that dispatching would choose.
 */
#include "http/api_router.h"

#include "core/fault_plan.h"
#include "http/api_error.h"
#include "store/idempotency_store.h"

#include <QCryptographicHash>
#include <QDebug>

#include <stdexcept>

namespace {

// Empty segments are dropped, so "/posts//42/" and "/posts/42" both give ["posts", "42"]; patterns
// and request paths go through here alike.
QStringList splitPath(const QString &path)
{
    QStringList segments = path.split(QLatin1Char('/'));
    segments.removeAll(QString());
    return segments;
}

} // namespace

// The method is stored in upper case and later compared exactly, so a request's method has to be
// upper case to match. Order matters: for one method, "/posts/hot" must be added before
// "/posts/:id", or the latter takes it with id = "hot".
void ApiRouter::add(const QByteArray &method, const QString &pattern, Handler handler, RouteOptions options)
{
    m_routes.append(Route{method.toUpper(), splitPath(pattern), pattern, std::move(handler), options});
}

void ApiRouter::addBoth(const QByteArray &method, const QString &path, const Handler &handler, RouteOptions options)
{
    add(method, v1(path), handler, options);
    add(method, v2(path), handler, options);
}

std::optional<QHash<QString, QString>> ApiRouter::match(const Route &route, const QStringList &segments)
{
    QHash<QString, QString> params;
    const qsizetype count = route.segments.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString &expected = route.segments.at(i);
        if (expected.startsWith(QLatin1Char('*'))) {
            if (i >= segments.size())
                return std::nullopt;
            params.insert(expected.mid(1), segments.mid(i).join(QLatin1Char('/')));
            return params;
        }
        if (i >= segments.size())
            return std::nullopt;
        if (expected.startsWith(QLatin1Char(':'))) {
            if (segments.at(i).isEmpty())
                return std::nullopt;
            params.insert(expected.mid(1), segments.at(i));
        } else if (expected != segments.at(i)) {
            return std::nullopt;
        }
    }
    // The loop only proves that the pattern's segments fit; a longer path such as "/posts/42/x"
    // against "/posts/:id" is turned down here.
    if (segments.size() != count)
        return std::nullopt;
    return params;
}

bool ApiRouter::knowsPath(const QString &path) const
{
    const QStringList segments = splitPath(path);
    for (const Route &route : m_routes) {
        if (match(route, segments))
            return true;
    }
    return false;
}

BodyLimit ApiRouter::bodyLimit(const QByteArray &method, const QString &path) const
{
    const QStringList segments = splitPath(path);
    for (const Route &route : m_routes) {
        if (route.method == method && match(route, segments))
            return route.options.body;
    }
    return {};
}

QString ApiRouter::bearerToken(const ApiRequest &request)
{
    const QByteArray authorization = request.header("Authorization").trimmed();
    // The scheme compares without case. A header of just "Bearer" is shorter than the seven
    // characters compared, so it counts as no token.
    const bool bearer = authorization.left(7).compare("Bearer ", Qt::CaseInsensitive) == 0;
    return bearer ? QString::fromUtf8(authorization.mid(7)).trimmed() : QString();
}

bool ApiRouter::readsJsonBody(const ApiRequest &request) const
{
    const QStringList segments = splitPath(request.path());
    for (const Route &route : m_routes) {
        if (route.method != request.method() || !match(route, segments))
            continue;
        if (!route.options.body.json)
            return false;
        if (route.options.access == RouteAccess::Anyone)
            return true;
        const QString token = bearerToken(request);
        // Without a token an OptionalUser route still runs its handler, while a User route answers
        // 401 before the body matters.
        if (token.isEmpty())
            return route.options.access == RouteAccess::OptionalUser;
        // The authenticator is asked here and again when the request is answered; a refusal only
        // means that the body need not be parsed, and the 401 itself comes from the later call.
        try {
            return m_authenticator && m_authenticator(token).userId > 0;
        } catch (const ApiError &) {
            return false;
        }
    }
    return false;
}

ApiReply ApiRouter::dispatch(ApiRequest &request) const
{
    const QStringList segments = splitPath(request.path());
    // Remembers that some pattern fitted under another method, which turns the final 404 into a
    // 405.
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        std::optional<QHash<QString, QString>> params = match(route, segments);
        if (!params)
            continue;
        pathKnown = true;
        if (route.method != request.method())
            continue;
        request.setParams(std::move(*params));
        return run(route, request);
    }
    if (pathKnown)
        return ApiReply::error(405, 40500, QStringLiteral("请求方法不受支持"));
    return ApiReply::error(404, 40400, QStringLiteral("接口不存在"));
}

ApiReply ApiRouter::run(const Route &route, ApiRequest &request) const
{
    if (m_faults) {
        const QString point = QStringLiteral("http:") + QString::fromLatin1(route.method) + QLatin1Char(' ') + route.pattern;
        if (const std::optional<QString> fault = m_faults->take(point)) {
            // The handler really runs for "lose" and "hold", so its writes and any stored
            // idempotent answer remain; only the reply is flagged.
            if (*fault == QLatin1String("lose")) {
                ApiReply reply = answer(route, request);
                reply.answerLost = true;
                return reply;
            }
            if (*fault == QLatin1String("hold")) {
                ApiReply reply = answer(route, request);
                reply.answerHeld = true;
                return reply;
            }
            // Other fault text is read as a status and held within 400..599: "503" gives code
            // 50300, and text that is no number reads as 0 and becomes 400.
            const int code = qBound(400, fault->toInt(), 599);
            return ApiReply::error(code, code * 100, QStringLiteral("服务暂时不可用，请稍后重试"));
        }
    }
    return answer(route, request);
}

ApiReply ApiRouter::answer(const Route &route, ApiRequest &request) const
{
    try {
        if (route.options.access != RouteAccess::Anyone) {
            const QString token = bearerToken(request);
            if (token.isEmpty()) {
                if (route.options.access == RouteAccess::User)
                    throw ApiError::unauthorized(40101, QStringLiteral("请先登录"));
            } else {
                if (!m_authenticator)
                    throw ApiError::unauthorized();
                // The user must be set before the idempotency scope is built, since the scope
                // includes the user's id.
                const Caller caller = m_authenticator(token);
                request.setUser(caller.userId, caller.sessionId);
            }
        }
        const QString key = request.idempotencyKey();
        if (route.options.idempotent && !key.isEmpty() && m_idempotency) {
            if (key.size() > 128)
                throw ApiError::badRequest(QStringLiteral("Idempotency-Key 过长"));
            const QByteArray fingerprint = QCryptographicHash::hash(request.body(), QCryptographicHash::Sha256).toHex();
            const IdempotencyStore::Scope scope{request.userId(), QString::fromLatin1(request.method()), request.path(), key};
            if (std::optional<IdempotencyStore::Stored> stored = m_idempotency->find(scope)) {
                // The same key with a different body is refused with a 422 rather than answered
                // with a result that belongs to another request.
                if (stored->fingerprint != fingerprint)
                    throw ApiError::unprocessable(42209, QStringLiteral("该幂等键已用于其他请求内容"));
                ApiReply replay = ApiReply::raw(stored->body, QByteArrayLiteral("application/json; charset=utf-8"), stored->status);
                replay.withHeader("Idempotent-Replayed", "true");
                return replay;
            }
            ApiReply reply = route.handler(request);
            // A 5xx reply is not stored, so a retry with the same key runs the handler again. A
            // thrown error skips this step too, whatever its status.
            if (reply.status < 500)
                m_idempotency->save(scope, fingerprint, reply.status, reply.body);
            return reply;
        }
        return route.handler(request);
    } catch (const ApiError &error) {
        return ApiReply::error(error.httpStatus(), error.code(), error.message(), error.data());
    } catch (const Json::exception &error) {
        qWarning().noquote() << "route" << route.pattern << "json error:" << error.what();
        return ApiReply::error(400, 40001, QStringLiteral("请求参数错误"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "route" << route.pattern << "failed:" << error.what();
        return ApiReply::error(500, 50000, QStringLiteral("服务器内部错误"));
    }
}
