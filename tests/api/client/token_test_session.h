#pragma once

#include "api/client/auth_token_interceptor.h"
#include "api/client/auth_token_store.h"
#include "platform/http/http_test_support.h"
#include "platform/logging/log_recorder.h"

#include <QHash>
#include <QList>

#include <memory>
#include <optional>

namespace tokentest {

inline const QString kAccessOne = QStringLiteral("access-one-5c1e");
inline const QString kRefreshOne = QStringLiteral("refresh-one-9b2d");
inline const QString kAccessTwo = QStringLiteral("access-two-77aa");
inline const QString kRefreshTwo = QStringLiteral("refresh-two-31fe");
inline const QString kFeedPath = QStringLiteral("/api/v1/feed");
inline const QString kRefreshPath = QStringLiteral("/api/v1/auth/token/refresh");

// A session kept the way the session store keeps it: tokens, a generation that advances on sign-out and on a
// change of user, and (like the secure store, so it survives a "restart") the request id prepared per refresh
// token. store() binds a CallbackAuthTokenStore to it, as the application binds one to the session store.
class FakeSession final {
public:
    FakeSession();

    [[nodiscard]] std::shared_ptr<CallbackAuthTokenStore> store();
    void signOut();

    std::optional<AuthTokenSnapshot> tokens;
    qint64 generation = 1;
    QHash<QString, QString> persistedRequestIds;
    int clearCount = 0;
    int commitCount = 0;

private:
    [[nodiscard]] bool matches(const AuthTokenSnapshot &expected) const;
    QCoro::Task<std::optional<QString>> prepare(AuthTokenSnapshot snapshot);
    QCoro::Task<bool> commit(AuthTokenSnapshot expected, AuthTokenSnapshot next);
};

// A store without durable operations: the coordinator keeps the request id itself.
class PlainTokenStore final : public AuthTokenStore {
public:
    [[nodiscard]] std::optional<AuthTokenSnapshot> read() const override { return tokens; }
    void save(const AuthTokenSnapshot &snapshot) override;
    void clear() override;

    std::optional<AuthTokenSnapshot> tokens;
    QList<AuthTokenSnapshot> saved;
    int clearCount = 0;
};

[[nodiscard]] AuthTokenSnapshot firstTokens();
[[nodiscard]] Json refreshedData(const QString &access = kAccessTwo, const QString &refresh = kRefreshTwo);

// A client pointed at the fake API with the token interceptor installed, and "/feed" answering 401 (code 40102)
// unless it carries the second access token.
class TokenFixture : public HttpClientFixture {
protected:
    // Installs the interceptor over store (the fake session's durable store when none is given).
    HttpClient &install(std::shared_ptr<AuthTokenStore> store = {});
    void serveFeedForSecondToken(int delayMs = 0);
    void answerRefresh(testsupport::FakeResponse answer);

    [[nodiscard]] QList<testsupport::RecordedRequest> requestsTo(const QString &path) const;
    [[nodiscard]] QStringList recoveryLines() const { return logs.lines(QStringLiteral("auth.recovery")); }

    FakeSession session;
    LogRecorder logs;
    QList<Json> userSnapshots;
    bool userCallbackThrows = false;
};

} // namespace tokentest
