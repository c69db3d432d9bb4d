/*
 * Provides an in-memory session, a plain store and server scripts for the token tests. The store
 * handed out by FakeSession works on the session itself through callbacks, so a test can change or
 * inspect the same tokens, generation and counters that the client uses. Preparing a refresh fixes
 * its request id, and committing swaps the pair only while the session still holds the expected
 * one. Server answers and the interceptor have to be in place before a request is sent.
 */
#include "token_test_session.h"

#include "async/event_loop.h"
#include "platform/crypto/crypto.h"

#include <chrono>
#include <stdexcept>

using namespace std::chrono_literals;

namespace tokentest {

FakeSession::FakeSession()
    : tokens(firstTokens())
{
}

// The callbacks capture this, so the session must outlive the returned store and any client that
// holds it.
std::shared_ptr<CallbackAuthTokenStore> FakeSession::store()
{
    CallbackAuthTokenStore::Callbacks callbacks;
    callbacks.sessionIdentity = [this]() { return Json(generation); };
    callbacks.prepareRefresh = [this](AuthTokenSnapshot snapshot) { return prepare(std::move(snapshot)); };
    callbacks.commitRefresh = [this](AuthTokenSnapshot expected, AuthTokenSnapshot next) {
        return commit(std::move(expected), std::move(next));
    };
    callbacks.read = [this]() { return tokens; };
    callbacks.save = [this](const AuthTokenSnapshot &snapshot) { tokens = snapshot; };
    // Only clears made through the store are counted; a test that calls signOut() directly leaves
    // clearCount alone.
    callbacks.clear = [this]() {
        ++clearCount;
        signOut();
    };
    return std::make_shared<CallbackAuthTokenStore>(std::move(callbacks));
}

void FakeSession::signOut()
{
    tokens.reset();
    ++generation;
}

// Compares the two tokens only, so a changed user or next step still matches. A signed-out session
// matches nothing.
bool FakeSession::matches(const AuthTokenSnapshot &expected) const
{
    return tokens && tokens->accessToken == expected.accessToken && tokens->refreshToken == expected.refreshToken;
}

// Both wait a moment, as the session store's persistence chain does, so the session can move meanwhile.
QCoro::Task<std::optional<QString>> FakeSession::prepare(AuthTokenSnapshot snapshot)
{
    co_await afterCurrentEvent();
    // Checked after the wait, since a sign-out during the suspension must make the prepare give
    // nothing.
    if (!matches(snapshot))
        co_return std::nullopt;
    // A repeated prepare for the same refresh token returns the id made the first time, even after
    // a sign-out, which leaves this map alone.
    if (!persistedRequestIds.contains(snapshot.refreshToken))
        persistedRequestIds.insert(snapshot.refreshToken, Crypto::uuidV4());
    co_return persistedRequestIds.value(snapshot.refreshToken);
}

QCoro::Task<bool> FakeSession::commit(AuthTokenSnapshot expected, AuthTokenSnapshot next)
{
    co_await afterCurrentEvent();
    // Counted before the check, so a refused commit counts too.
    ++commitCount;
    if (!matches(expected))
        co_return false;
    // Must run before the tokens are replaced. A missing user equals a blank one, and "u1" equals
    // " u1 ", but going from "u1" to none advances the generation.
    if (tokens->userId.value_or(QString()).trimmed() != next.userId.value_or(QString()).trimmed())
        ++generation;
    tokens = std::move(next);
    co_return true;
}

void PlainTokenStore::save(const AuthTokenSnapshot &snapshot)
{
    saved.append(snapshot);
    tokens = snapshot;
}

void PlainTokenStore::clear()
{
    ++clearCount;
    tokens.reset();
}

AuthTokenSnapshot firstTokens()
{
    return AuthTokenSnapshot { kAccessOne, kRefreshOne, QStringLiteral("entry_home"), QStringLiteral("u1") };
}

Json refreshedData(const QString &access, const QString &refresh)
{
    return Json { { "access_token", access.toStdString() }, { "refresh_token", refresh.toStdString() } };
}

HttpClient &TokenFixture::install(std::shared_ptr<AuthTokenStore> store)
{
    if (!store)
        store = session.store();
    auto onUser = [this](const Json &user) {
        // Recorded before the throw, so a test still sees the user that the callback rejected.
        userSnapshots.append(user);
        if (userCallbackThrows)
            throw std::runtime_error("user record rejected");
    };
    client().addInterceptor(std::make_shared<AuthTokenInterceptor>(&client(), &client(), std::move(store), onUser));
    return client();
}

void TokenFixture::serveFeedForSecondToken(int delayMs)
{
    server.on(QStringLiteral("GET"), kFeedPath, [delayMs](const testsupport::RecordedRequest &request) {
        auto answer = request.header("Authorization") == QByteArray("Bearer ") + kAccessTwo.toUtf8()
            ? testsupport::FakeResponse::envelope(Json { { "items", Json::array() } })
            : testsupport::FakeResponse::json(401, Json { { "code", 40102 }, { "message", "登录已过期" } });
        // The delay applies to the 401 as well as to the success.
        return answer.withDelay(delayMs);
    });
}

void TokenFixture::answerRefresh(testsupport::FakeResponse answer)
{
    server.on(QStringLiteral("POST"), kRefreshPath, std::move(answer));
}

// Keeps the order of the server's list, so callers can compare requests by index.
QList<testsupport::RecordedRequest> TokenFixture::requestsTo(const QString &path) const
{
    QList<testsupport::RecordedRequest> matching;
    for (const auto &request : server.requests()) {
        if (request.path == path)
            matching.append(request);
    }
    return matching;
}

} // namespace tokentest
