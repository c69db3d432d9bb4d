/*
 * Trades the stored refresh token for a new pair and reduces every outcome to a status. refresh()
 * copies what is needed into a Run, loggedRun() executes it and absorbs whatever it throws, and
 * execute() sends the request and routes the answer to adopt(), invalidate() or judgeHttpError().
 * The token store can change while a run is suspended, so the starting snapshot is compared with
 * it before sending, before a plain store is written and before a store is cleared. A durable
 * store gets the snapshot along with the commit and may decline.
 */
#include "api/client/session_refresh_coordinator.h"

#include "api/client/auth_token_store.h"
#include "platform/crypto/crypto.h"
#include "platform/http/http_client.h"
#include "platform/logging/named_log.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <exception>

namespace {

constexpr qint64 kCodeSuccess = 0;
constexpr qint64 kCodeRefreshRejected = 40302;

// The whole integer a value's text form spells: "0" and 0 are 0, but 0.0, " 0" or "0x1" are no code at all.
std::optional<qint64> wholeInteger(const Json *value)
{
    if (!value || value->is_null())
        return std::nullopt;
    const QString text = JsonRead::textForm(*value);
    const qsizetype digitsFrom = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Empty text and a lone minus sign contain no digits.
    if (text.size() == digitsFrom)
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < text.size(); ++i) {
        if (text.at(i) < QLatin1Char('0') || text.at(i) > QLatin1Char('9'))
            return std::nullopt;
    }
    // Text made only of digits can still exceed 64 bits; ok is then false and the value counts as
    // no code.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<qint64> bodyCode(const Json &body)
{
    return wholeInteger(JsonRead::find(body, "code"));
}

// Compares the two tokens alone: a changed nextStep or userId is still the same session, and an
// empty store matches nothing.
bool sameTokens(const std::optional<AuthTokenSnapshot> &a, const AuthTokenSnapshot &b)
{
    return a && a->accessToken == b.accessToken && a->refreshToken == b.refreshToken;
}

// The new snapshot a successful answer carries, plus its "user" object when there was one.
struct RefreshedTokens {
    AuthTokenSnapshot next;
    std::optional<Json> user;
};

// Throws before anything is stored when a token is absent, not a string, empty or unfit for a
// header. loggedRun() turns that into unavailable, so the old tokens stay in place.
RefreshedTokens decodeSuccess(const Json &body, const AuthTokenSnapshot &from)
{
    const Json *data = JsonRead::find(body, "data");
    if (!data || !data->is_object())
        throw JsonFormatError("Missing credentials");
    const Json *access = JsonRead::find(*data, "access_token");
    const Json *refresh = JsonRead::find(*data, "refresh_token");
    if (!access || !access->is_string() || access->get_ref<const std::string &>().empty() || !refresh
        || !refresh->is_string() || refresh->get_ref<const std::string &>().empty())
        throw JsonFormatError("Missing credentials");

    RefreshedTokens tokens;
    tokens.next.accessToken = JsonRead::fromStd(access->get<std::string>());
    tokens.next.refreshToken = JsonRead::fromStd(refresh->get<std::string>());
    // Stored, a token that cannot travel in a header would break every request until the next sign-in.
    if (!isHeaderSafeToken(tokens.next.accessToken) || !isHeaderSafeToken(tokens.next.refreshToken))
        throw JsonFormatError("Malformed credentials");
    // An answer may omit the next step or the user's id; the old snapshot's values then carry
    // over.
    tokens.next.nextStep = JsonRead::optionalText(*data, "next_step").value_or(from.nextStep);
    tokens.next.userId = from.userId;
    if (const Json *user = JsonRead::find(*data, "user"); user && user->is_object()) {
        tokens.user = *user;
        if (auto id = JsonRead::optionalText(*user, "id"))
            tokens.next.userId = std::move(id);
    }
    return tokens;
}

} // namespace

QString sessionRefreshStatusName(SessionRefreshStatus status)
{
    switch (status) {
    case SessionRefreshStatus::refreshed:
        return QStringLiteral("refreshed");
    case SessionRefreshStatus::superseded:
        return QStringLiteral("superseded");
    case SessionRefreshStatus::invalid:
        return QStringLiteral("invalid");
    case SessionRefreshStatus::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

// Everything one run needs, copied at its start, so the run can finish for its waiters even when the
// coordinator is gone.
struct SessionRefreshCoordinator::Run {
    // Turns null when the client is destroyed, so it has to be tested again after a suspension.
    QPointer<HttpClient> httpClient;
    std::shared_ptr<AuthTokenStore> store;
    // Points into the object that store co-owns, so it stays valid as long as this Run; null for a
    // plain store.
    DurableAuthTokenStore *durable = nullptr;
    UserSnapshotCallback onUserSnapshot;
    QString refreshPath;
    // The tokens as they were when the run began, against which later reads of the store are
    // compared.
    std::optional<AuthTokenSnapshot> snapshot;
    std::optional<QString> plainRequestId;

    [[nodiscard]] QCoro::Task<SessionRefreshResult> execute();
    // adopt() and invalidate() dereference both store and snapshot, so they may run only after
    // execute() has checked them.
    [[nodiscard]] QCoro::Task<SessionRefreshResult> adopt(RefreshedTokens tokens);
    [[nodiscard]] SessionRefreshResult judgeHttpError(const HttpError &error);
    [[nodiscard]] SessionRefreshResult invalidate();
    // For failures that have no request of their own; the body (with the refresh token) is left out.
    [[nodiscard]] RequestOptions bareOptions() const;
};

SessionRefreshCoordinator::SessionRefreshCoordinator(HttpClient *httpClient, std::shared_ptr<AuthTokenStore> tokenStore,
    UserSnapshotCallback onUserSnapshot, QString refreshPath)
    : m_httpClient(httpClient)
    , m_tokenStore(std::move(tokenStore))
    , m_onUserSnapshot(std::move(onUserSnapshot))
    , m_refreshPath(std::move(refreshPath))
{
}

QCoro::Task<SessionRefreshResult> SessionRefreshCoordinator::refresh()
{
    // The lambda uses the coordinator only to fill the Run. loggedRun() is static and works on
    // that copy alone, so the coordinator may be destroyed while the exchange is suspended.
    return m_running.run([this]() {
        auto run = std::make_shared<Run>();
        run->httpClient = m_httpClient;
        run->store = m_tokenStore;
        run->durable = dynamic_cast<DurableAuthTokenStore *>(m_tokenStore.get());
        run->onUserSnapshot = m_onUserSnapshot;
        run->refreshPath = m_refreshPath;
        run->snapshot = m_tokenStore ? m_tokenStore->read() : std::nullopt;
        // A durable store supplies its own id in prepareRefresh(), so one is made here only for a
        // plain store.
        if (run->snapshot && !run->durable && !run->snapshot->refreshToken.isEmpty())
            run->plainRequestId = plainRequestId(run->snapshot->refreshToken);
        return loggedRun(std::move(run));
    });
}

// Returns the same id for as long as the refresh token is unchanged, so a retry after unavailable
// repeats the earlier request's id. A different token gets a fresh UUID.
std::optional<QString> SessionRefreshCoordinator::plainRequestId(const QString &refreshToken)
{
    if (m_lastRefreshToken != refreshToken) {
        m_lastRefreshToken = refreshToken;
        m_refreshRequestId = Crypto::uuidV4();
    }
    return m_refreshRequestId;
}

// Takes the Run by value: the coroutine frame then keeps it alive while execute(), which holds
// only a plain this pointer, is suspended.
QCoro::Task<SessionRefreshResult> SessionRefreshCoordinator::loggedRun(std::shared_ptr<Run> run)
{
    SessionRefreshResult result;
    try {
        result = co_await run->execute();
    } catch (...) {
        // A malformed answer, a store that failed, anything else: the session stays and callers retry later.
        result.status = SessionRefreshStatus::unavailable;
        result.error = HttpError::connectionError(run->bareOptions(), kUnavailableMessage);
    }
    // Logs 0 when there is no error or the error has no HTTP status.
    const int httpStatus = result.error ? result.error->statusCode().value_or(0) : 0;
    NamedLog::authRecovery().event(QStringLiteral("refresh_result"),
        { { QStringLiteral("status"), sessionRefreshStatusName(result.status) },
            { QStringLiteral("http"), QString::number(httpStatus) } });
    co_return result;
}

QCoro::Task<SessionRefreshResult> SessionRefreshCoordinator::Run::execute()
{
    // A default result means superseded: without a store, a snapshot or a refresh token there is
    // nothing to exchange.
    if (!store || !snapshot || snapshot->refreshToken.isEmpty())
        co_return SessionRefreshResult {};

    std::optional<QString> requestId = plainRequestId;
    if (durable)
        requestId = co_await durable->prepareRefresh(*snapshot);
    // prepareRefresh() may suspend, and the session can change meanwhile. Checking the store after
    // it keeps an outdated refresh token from being sent.
    if (!requestId || !sameTokens(store->read(), *snapshot))
        co_return SessionRefreshResult {};
    if (!httpClient)
        co_return judgeHttpError(HttpError::cancel(bareOptions(), QStringLiteral("HTTP 客户端已销毁")));

    Json body = Json::object();
    body["refresh_request_id"] = JsonRead::toStd(*requestId);
    body["refresh_token"] = JsonRead::toStd(snapshot->refreshToken);
    const RequestOptions options = httpClient->compose(
        refreshPath, QStringLiteral("POST"), std::move(body), Json::object(), RequestOverrides {});

    std::optional<HttpResponse> response;
    std::optional<HttpError> failure;
    // Only HttpError is judged here; any other exception travels on to loggedRun() and ends as
    // unavailable.
    try {
        response = co_await httpClient->fetch(options);
    } catch (const HttpError &error) {
        failure = error;
    }
    if (failure)
        co_return judgeHttpError(*failure);

    if (!response->data.is_object())
        throw JsonFormatError("Refresh answer is not an object");
    // An answer that raised no HttpError is still decided by the code in its body. A missing code
    // is an empty optional, which equals none of the constants below, so it cannot pass for
    // success.
    const std::optional<qint64> code = bodyCode(response->data);
    if (code == kCodeSuccess) {
        RefreshedTokens tokens = decodeSuccess(response->data, *snapshot);
        const SessionRefreshResult adopted = co_await adopt(std::move(tokens));
        co_return adopted;
    }
    if (code == SessionRefreshCoordinator::kCodeTokenInvalid || code == SessionRefreshCoordinator::kCodeTokenExpired || code == kCodeRefreshRejected)
        co_return invalidate();
    co_return judgeHttpError(HttpError::badResponse(std::move(*response)));
}

// Stores the new pair only if the session is still the one the run started with; otherwise the
// fresh tokens are dropped and the result is superseded.
QCoro::Task<SessionRefreshResult> SessionRefreshCoordinator::Run::adopt(RefreshedTokens tokens)
{
    if (durable) {
        const bool committed = co_await durable->commitRefresh(*snapshot, tokens.next);
        if (!committed)
            co_return SessionRefreshResult {};
    } else {
        // Nothing suspends between this comparison and the save, so no other coroutine on this
        // thread can change the session in between.
        if (!sameTokens(store->read(), *snapshot))
            co_return SessionRefreshResult {};
        store->save(tokens.next);
    }
    if (tokens.user && onUserSnapshot) {
        try {
            onUserSnapshot(*tokens.user);
        } catch (...) {
            // The tokens are stored; a user record that failed to apply is picked up by the next load.
        }
    }
    co_return SessionRefreshResult { SessionRefreshStatus::refreshed, std::nullopt };
}

// Ends the session only for a matching pair of status and code: 401 with 40101 or 40102, or 403
// with 40302. A 401 with 40302 is merely unavailable and keeps the tokens.
SessionRefreshResult SessionRefreshCoordinator::Run::judgeHttpError(const HttpError &error)
{
    const std::optional<int> status = error.statusCode();
    // No code reads as 0, which never ends the session.
    const qint64 code = error.response() ? bodyCode(error.response()->data).value_or(0) : 0;
    if ((status == 401 && (code == SessionRefreshCoordinator::kCodeTokenInvalid || code == SessionRefreshCoordinator::kCodeTokenExpired))
        || (status == 403 && code == kCodeRefreshRejected))
        return invalidate();
    SessionRefreshResult result { SessionRefreshStatus::unavailable, error };
    // A status below 500 concerns the refresh request, not the requests waiting on it, so it is
    // replaced by a connection error. A 429 is replaced this way, while a 503 or an error without
    // a status is passed on as it is.
    if (status && *status < 500)
        result.error = HttpError::connectionError(error.requestOptions(), kUnavailableMessage);
    return result;
}

// Clears the store only while it still holds the rejected tokens; if a new sign-in replaced them
// during the request, that session survives and the result is superseded.
SessionRefreshResult SessionRefreshCoordinator::Run::invalidate()
{
    if (!sameTokens(store->read(), *snapshot))
        return SessionRefreshResult {};
    store->clear();
    return SessionRefreshResult { SessionRefreshStatus::invalid, std::nullopt };
}

RequestOptions SessionRefreshCoordinator::Run::bareOptions() const
{
    if (httpClient)
        return httpClient->compose(refreshPath, QStringLiteral("POST"), RequestBody(), Json::object(), {});
    // With the client gone nothing can compose full options, so only the method and path are
    // filled in.
    RequestOptions options;
    options.method = QStringLiteral("POST");
    options.path = refreshPath;
    return options;
}
