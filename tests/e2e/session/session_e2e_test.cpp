// The session's road end to end through the real provider graph, against the loopback fake API: only the
// stores under the session (secure store, preferences, current-user manager), the API origin and the time
// limits are replaced.
#include "api/client/api_exception.h"
#include "api/client/app_http_client.h"
#include "api/client/auth_token_store.h"
#include "api/client/auth_token_store_providers.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "api/companion/companion_status_providers.h"
#include "main/request_policy_bindings.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/http/http_client.h"
#include "platform/logging/log_recorder.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "stores/auth/secure_session_persistence.h"
#include "stores/auth/session_termination_coordinator.h"
#include "viewmodels/auth/auth_view_model_providers.h"

#include "api/client/network_client_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using testsupport::runTask;
using testsupport::runUntil;

namespace {

// The four tokens are distinct strings, so a header shows which pair a request carried and
// expectNoSecretLogged can search log lines for each of them.
const QString kAccessOne = QStringLiteral("access-one-5c1e77");
const QString kRefreshOne = QStringLiteral("refresh-one-9b2d31");
const QString kAccessTwo = QStringLiteral("access-two-77aa02");
const QString kRefreshTwo = QStringLiteral("refresh-two-31fe84");
const QByteArray kBearerOne = QByteArray("Bearer ") + kAccessOne.toUtf8();
const QByteArray kBearerTwo = QByteArray("Bearer ") + kAccessTwo.toUtf8();
// Server-side paths carry the /api/v1 prefix, while the tests call the client without it:
// get("/feed") is recorded as /api/v1/feed.
const QString kRefreshPath = QStringLiteral("/api/v1/auth/token/refresh");
const QString kSignOutPath = QStringLiteral("/api/v1/me/sessions/current");
const QString kSessionKey = QStringLiteral("nuvo_session_v1");
// Compared with the stored value as a whole, so key order and spacing count.
const QString kSignedOutMarker = QStringLiteral(R"({"version":1,"signed_out":true})");

// The id is fixed at 42, the user start() restores by default. Nickname and profile version vary,
// so a test can tell which record it is looking at.
Json userJson(const QString &nickname, int profileVersion)
{
    return Json { { "id", "42" }, { "status", "normal" }, { "nickname", nickname.toStdString() },
        { "profile_version", profileVersion } };
}

// The data of a refresh that succeeds: the second token pair and the user at version 2, one above
// the version 1 that some tests cache beforehand.
Json refreshedData()
{
    return Json { { "access_token", kAccessTwo.toStdString() }, { "refresh_token", kRefreshTwo.toStdString() },
        { "user", userJson(QStringLiteral("新昵称"), 2) } };
}

// Stands in as the decoder of a response, so that a test compares the data just as the server sent
// it.
Json passThrough(const Json &data)
{
    return data;
}

class SessionEndToEndTest : public testing::Test {
protected:
    // The app client's requests still in flight are called off with the container, and what they resume runs
    // now, while the server, the clock and the logs they read still exist, not inside the next test.
    ~SessionEndToEndTest() override
    {
        container.reset();
        // The time-out is caught here because an exception that leaves a destructor ends the whole
        // test program; ADD_FAILURE fails just this test.
        try {
            testsupport::runUntilSettled();
        } catch (const testsupport::TimedOut &) {
            ADD_FAILURE() << "requests were still in flight when the test ended";
        }
    }

    // Builds a new container over the fixture's long-lived stores, so a test may call it again to
    // imitate another launch. Server handlers and recorded requests are left as they are.
    // signOutWait is read during the call and must be set before it. Until the first call there is
    // no container, and client(), store() and coordinator() must not be used.
    void start(std::optional<QString> userId = QStringLiteral("42"), QString accessToken = kAccessOne)
    {
        // As the application loader restores it: the stored snapshot is the initial session.
        const AuthTokenSnapshot restored { accessToken, kRefreshOne, QStringLiteral("entry_home"), std::move(userId) };
        // Saved as well as passed in as the initial session, so that storage and memory agree from
        // the start, as after a real launch.
        runTask(persistence->save(restored));
        // The old container goes before the new one is built. Assigning directly would build the
        // new one first, and for a moment two sessions would work on the same persistence.
        container.reset();
        // The manager is handed over as a raw pointer, so the container does not keep it alive:
        // whoever replaces the manager must drop the container first.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(restored),
            sessionPersistenceProvider.overrideWithValue(persistence),
            qnUserManagerProvider.overrideWithValue(manager.get()),
            // The app client exactly as its provider builds it, pointed at the loopback server, logs on.
            appHttpClientProvider.overrideWith([this](Ref &ref) {
                const AppHttpClientBinding binding = ref.watch(appHttpClientBindingProvider);
                auto client = buildAppHttpClient(ref.watch(deviceIdProvider), binding.tokenInterceptor, true,
                    binding.onUserSnapshot, testsupport::loopbackConfig(server), clock, binding.diagnostics);
                // The callback holds its own copy of the client, so the client is still there to
                // be closed when the container goes.
                ref.onDispose([client]() { client->close(true); });
                return client;
            }),
            sessionCleanupWaitProvider.overrideWithValue(500ms),
            sessionSignOutWaitProvider.overrideWithValue(signOutWait),
            requestPolicyBindings(),
        });
    }

    // Read from the current container on each call; a client kept from before another start()
    // belongs to the container that start() dropped.
    [[nodiscard]] std::shared_ptr<NetworkClient> client() const { return container->read(networkClientProvider); }
    [[nodiscard]] std::shared_ptr<SessionStore> store() const
    {
        return container->read(sessionStoreProvider.notifier());
    }
    [[nodiscard]] std::shared_ptr<SessionTerminationCoordinator> coordinator() const
    {
        return container->read(sessionTerminationCoordinatorProvider.notifier());
    }

    // Copies the matching requests, so a result stays usable after the server's record is cleared.
    // The path must match exactly.
    [[nodiscard]] QList<RecordedRequest> requestsTo(const QString &path) const
    {
        QList<RecordedRequest> found;
        for (const auto &request : server.requests()) {
            if (request.path == path)
                found << request;
        }
        return found;
    }

    // Looks only at what has been logged so far, so it belongs at the end of a test, after the
    // requests and sign-outs it should cover.
    void expectNoSecretLogged() const
    {
        for (const auto &entry : logs.entries()) {
            for (const QString &secret : { kAccessOne, kRefreshOne, kAccessTwo, kRefreshTwo })
                EXPECT_FALSE(entry.line.contains(secret))
                    << entry.log.toStdString() << ": " << entry.line.toStdString();
        }
    }

    // The lambda copies the shared pointer, so a manager stays with the preferences it was made
    // for even when the member is replaced later. Two managers made over the same preferences
    // share only what was stored, which is how the tests imitate a restart.
    std::shared_ptr<QNUserManager> managerOver(testsupport::FakeClock &at)
    {
        return std::make_shared<QNUserManager>(
            std::make_shared<SharedPreferencesQNUserPersistence>([prefs = preferences] { return prefs; }, at));
    }

    // Declaration order matters. persistence reads the server's address and manager needs
    // preferences and clock, so those come first; in destruction the order is reversed and the
    // server, clock and logs go last.
    LogRecorder logs;
    testsupport::FakeApiServer server;
    testsupport::FakeClock clock;
    std::chrono::milliseconds signOutWait = 2s;
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    std::shared_ptr<SecureSessionPersistence> persistence = std::make_shared<SecureSessionPersistence>(
        secure, QStringLiteral("prod"), testsupport::loopbackConfig(server).apiBaseUrl());
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<QNUserManager> manager = managerOver(clock);
    std::unique_ptr<ProviderContainer> container;
};

TEST_F(SessionEndToEndTest, TheTokenStoreSeesTheSessionAsItIsNow)
{
    start();
    // The provider hands out the general interface; the session identity is read through the
    // durable type, so any other implementation stops the test here.
    const auto tokens = std::dynamic_pointer_cast<DurableAuthTokenStore>(container->read(authTokenStoreProvider));
    ASSERT_TRUE(tokens);
    // Only the tokens are given. The entry page and user id expected below are those of the
    // restored session, which a plain token change must keep.
    store()->setSession(kAccessTwo, std::nullopt, kRefreshTwo);
    EXPECT_EQ(tokens->read(),
        (AuthTokenSnapshot { kAccessTwo, kRefreshTwo, QStringLiteral("entry_home"), QStringLiteral("42") }));
    // The store's identity is the session generation, so a caller can tell a session from a later
    // one without comparing tokens.
    EXPECT_EQ(tokens->sessionIdentity(), Json(store()->state().generation));
    store()->clear();
    EXPECT_EQ(tokens->read(), std::nullopt);
}

// Three requests meet an expired token and must wait for one shared refresh, then each is sent
// once more with the new token. The session stays the same one throughout.
TEST_F(SessionEndToEndTest, ConcurrentExpiredTokensShareOneRefreshAndRetryWithTheNewPair)
{
    // The answer depends only on the token: anything but the second access token is refused as
    // expired, so a retry that still carried the old one would fail again.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feed"), [](const RecordedRequest &request) {
        if (request.header("Authorization") == kBearerTwo)
            return FakeResponse::envelope(Json { { "ok", true } });
        return FakeResponse::json(401, Json { { "code", 40102 }, { "message", "登录已过期" } });
    });
    // The 40 ms delay keeps the refresh open long enough for the other requests to be refused and
    // join it.
    server.on(QStringLiteral("POST"), kRefreshPath, FakeResponse::envelope(refreshedData()).withDelay(40));
    start();
    runTask(manager->cacheLoginUser(QNUser::fromJson(userJson(QStringLiteral("旧昵称"), 1))));
    // Kept for the comparison at the end: a refresh replaces the tokens but must not raise the
    // generation, or it would look like a new sign-in.
    const qint64 generation = store()->state().generation;

    const auto feed = client();
    auto first = feed->get<Json>(QStringLiteral("/feed"), passThrough);
    auto second = feed->get<Json>(QStringLiteral("/feed"), passThrough);
    auto third = feed->get<Json>(QStringLiteral("/feed"), passThrough);
    // All three calls are made before the first is waited for. Run one after another, the later
    // ones would already carry the new token and the counts below would not hold.
    for (auto *task : { &first, &second, &third })
        EXPECT_EQ(runTask(std::move(*task)), (Json { { "ok", true } }));

    const auto refreshes = requestsTo(kRefreshPath);
    ASSERT_EQ(refreshes.size(), 1);
    // The refresh proves itself by the refresh token in its body and must not send the expired
    // access token along.
    EXPECT_FALSE(refreshes[0].hasHeader("Authorization"));
    ASSERT_TRUE(refreshes[0].json);
    EXPECT_EQ(refreshes[0].json->at("refresh_token"), kRefreshOne.toStdString());
    const auto feeds = requestsTo(QStringLiteral("/api/v1/feed"));
    // Three first tries with the old token and three retries with the new one make six. A seventh
    // would mean that a request was retried twice.
    ASSERT_EQ(feeds.size(), 6);
    EXPECT_EQ(std::count_if(
                  feeds.cbegin(), feeds.cend(), [](const auto &r) { return r.header("Authorization") == kBearerOne; }),
        3);
    EXPECT_EQ(std::count_if(
                  feeds.cbegin(), feeds.cend(), [](const auto &r) { return r.header("Authorization") == kBearerTwo; }),
        3);

    EXPECT_EQ(store()->state().accessToken, kAccessTwo);
    EXPECT_EQ(store()->state().refreshToken, kRefreshTwo);
    EXPECT_EQ(store()->state().generation, generation);
    // The refresh answer's user record reaches the current user.
    runUntil([this] { return manager->currentUser() && manager->currentUser()->profileVersion == 2; });
    EXPECT_EQ(manager->currentUser()->nickname, QStringLiteral("新昵称"));
    expectNoSecretLogged();
}

// The feed refuses the token, the refresh is refused too, and the session then ends by itself: the
// caller gets an unauthorized error while the coordinator clears what is stored locally.
TEST_F(SessionEndToEndTest, ARejectedRefreshEndsTheSessionWithoutAskingTheServer)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feed"),
        FakeResponse::json(401, Json { { "code", 40101 }, { "message", "未登录" } }));
    // The refusal is in the body's code; the HTTP status is 200. A check of the status alone would
    // take this for a successful refresh.
    server.on(
        QStringLiteral("POST"), kRefreshPath, FakeResponse::json(200, Json { { "code", 40102 }, { "message", "x" } }));
    start();
    runTask(manager->cacheLoginUser(QNUser::fromJson(userJson(QStringLiteral("旧昵称"), 1))));

    try {
        runTask(client()->get<Json>(QStringLiteral("/feed"), passThrough));
        FAIL() << "the request succeeded";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::unauthorized);
    }
    // The views fall back at once; the sign-out runs on.
    EXPECT_FALSE(store()->state().isAuthenticated());
    // The caller's error arrives before the sign-out has finished, so the stored data can be
    // checked only once the coordinator has published its result.
    runUntil([this] { return coordinator()->state().lastResult.has_value(); });

    const SessionTerminationResult result = *coordinator()->state().lastResult;
    // Counts as confirmed although no sign-out request was sent, as the check on kSignOutPath
    // shows: the server has already refused the session, so there is nothing left to revoke.
    EXPECT_TRUE(result.serverConfirmed);
    EXPECT_TRUE(result.isCompleteLocally());
    EXPECT_EQ(result.noticeMessage(), std::nullopt);
    EXPECT_TRUE(requestsTo(kSignOutPath).isEmpty());
    // The session is not just deleted: a marker takes its place, so the store itself records that
    // the user signed out.
    EXPECT_EQ(secure->value(kSessionKey), kSignedOutMarker);
    EXPECT_FALSE(manager->currentUser());
    // The cached user must go from storage as well as from memory, or the next launch could
    // restore it.
    EXPECT_FALSE(preferences->contains(SharedPreferencesQNUserPersistence::keyFor(QStringLiteral("42"))));
    EXPECT_FALSE(store()->isTerminating());
    EXPECT_TRUE(
        logs.lines(QStringLiteral("auth.recovery")).contains(QStringLiteral("refresh_result status=invalid http=0")));
    expectNoSecretLogged();
}

// Each row signs out once, and the notice follows from two things: whether the server confirmed,
// and whether the local data could be cleared in full. Only when both hold is there no notice. The
// id 42 names an account whose data can be swept; u-42 does not, so its rows get a notice even
// when the server confirms.
TEST_F(SessionEndToEndTest, SignOutOutcomesAndTheirNotices)
{
    const struct {
        const char *name;
        QString userId;
        QString accessToken;
        FakeResponse signOut;
        std::optional<QString> notice;
    } rows[] = {
        { "confirmed and complete", QStringLiteral("42"), kAccessOne, FakeResponse::envelope(Json()), std::nullopt },
        { "offline", QStringLiteral("42"), kAccessOne, FakeResponse::never(),
            QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备") },
        { "no account to sweep", QStringLiteral("u-42"), kAccessOne, FakeResponse::envelope(Json()),
            QStringLiteral("账号已退出") },
        { "no account and refused", QStringLiteral("u-42"), kAccessOne,
            FakeResponse::json(500, Json { { "code", 50000 } }), QStringLiteral("已退出本机，请联网后重试") },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Shorter where the server never answers, but long enough for the request to reach the server first
        // on a slow (sanitizer) build; a real round trip on a busy machine takes a while.
        signOutWait = row.signOut.neverAnswer ? 500ms : 2s;
        // The previous row's requests and handler are dropped, so the count of one below belongs
        // to this row and its answer cannot come from the row before.
        server.clear();
        server.clearHandlers();
        server.on(QStringLiteral("DELETE"), kSignOutPath, row.signOut);
        start(row.userId, row.accessToken);

        const SessionTerminationResult result = runTask(coordinator()->terminate());
        EXPECT_EQ(result.noticeMessage(), row.notice);
        // The result goes to the caller and also stays in the state for whoever shows the notice.
        // It remains there until consumeLastResult takes it away, so that it is shown once.
        EXPECT_EQ(coordinator()->state().lastResult, result);
        const auto signOuts = requestsTo(kSignOutPath);
        ASSERT_EQ(signOuts.size(), 1);
        // Sent while the in-memory session still held its token.
        EXPECT_EQ(signOuts[0].header("Authorization"), kBearerOne);
        EXPECT_FALSE(store()->state().isAuthenticated());
        coordinator()->consumeLastResult();
        EXPECT_FALSE(coordinator()->state().lastResult);
    }
    expectNoSecretLogged();
}

// The user who arrives with a token refresh is stored with its time, and a later launch shows it
// only while it is less than 900 seconds old.
TEST_F(SessionEndToEndTest, TheRefreshedUserIsShownAfterARestartForFifteenMinutesOnly)
{
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/feed"), [](const RecordedRequest &request) {
        if (request.header("Authorization") == kBearerTwo)
            return FakeResponse::envelope(Json::object());
        return FakeResponse::json(401, Json { { "code", 40102 } });
    });
    server.on(QStringLiteral("POST"), kRefreshPath, FakeResponse::envelope(refreshedData()));
    start();
    // Nothing is stored yet, so this finds no user; the one awaited below can come only from the
    // refresh answer.
    runTask(manager->restoreUser(QStringLiteral("42")));
    runTask(client()->get<Json>(QStringLiteral("/feed"), passThrough));
    runUntil([this] { return manager->currentUser().has_value(); });

    // Restarts: a new manager over the same preferences, later.
    testsupport::FakeClock later;
    // The second clock starts at the time the user was stored, so what it is advanced by is the
    // record's age.
    later.setNow(clock.now());
    later.advance(899s);
    const auto early = managerOver(later);
    // The spaces around the id must not matter: the record is stored under 42 and has to be found
    // all the same.
    runTask(early->restoreUser(QStringLiteral(" 42 ")));
    ASSERT_TRUE(early->currentUser());
    EXPECT_EQ(early->currentUser()->nickname, QStringLiteral("新昵称"));

    // 899 s and 1 s make exactly 900 s, and at that age the record has already expired. Another
    // manager is needed because the earlier one holds the user in memory.
    later.advance(1s);
    const auto late = managerOver(later);
    runTask(late->restoreUser(QStringLiteral("42")));
    EXPECT_FALSE(late->currentUser());
    // An expired record is removed from the preferences when it is met, not merely passed over.
    EXPECT_FALSE(preferences->contains(SharedPreferencesQNUserPersistence::keyFor(QStringLiteral("42"))));
}

TEST_F(SessionEndToEndTest, CompanionGuardFollowsTheStatusAndTheSession)
{
    server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/"),
        testsupport::always(FakeResponse::envelope(Json { { "items", Json::array() } })));
    // The 30 ms delay gives the sign-out further down time to start while the guard is still
    // waiting for this answer.
    server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/companion/status"),
        FakeResponse::envelope(Json { { "enabled", false }, { "history_enabled", true } }).withDelay(30));
    start();
    const QString refusal = QStringLiteral("当前服务暂不可用，请刷新后重试");
    // Gives back the error that stopped the request, or nothing when it went through, so that both
    // outcomes can be checked in one line.
    auto refusedWith = [this](const QString &path) -> std::optional<ApiException> {
        try {
            runTask(client()->get<Json>(path, passThrough));
        } catch (const ApiException &error) {
            return error;
        }
        return std::nullopt;
    };

    // History only: bookings may be read, the catalogue needs the service on.
    const auto products = refusedWith(QStringLiteral("/companion/products"));
    ASSERT_TRUE(products);
    EXPECT_EQ(products->type(), ApiExceptionType::business);
    EXPECT_EQ(products->message(), refusal);
    // Refused before sending: the guard works in the client, and the server never sees the
    // request.
    EXPECT_TRUE(requestsTo(QStringLiteral("/api/v1/companion/products")).isEmpty());
    EXPECT_FALSE(refusedWith(QStringLiteral("/companion/bookings")));
    EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/companion/bookings")).size(), 1);

    // A sign-out that starts while the guard waits for the status refuses the request.
    server.clear();
    // Without this the status already loaded would answer the guard at once, and the request would
    // not have to wait.
    container->invalidate(companionStatusProvider);
    auto waiting = client()->get<Json>(QStringLiteral("/companion/bookings"), passThrough);
    // Started after the request, so that it falls into the guard's wait. The server counts as
    // having confirmed already, so no sign-out request is needed, and this test has no handler for
    // one.
    auto signingOut = coordinator()->terminate({ .serverAlreadyConfirmed = true });
    try {
        runTask(std::move(waiting));
        // Not FAIL, which would leave the test with the sign-out still running; it is waited for
        // below in either case.
        ADD_FAILURE() << "sent during the sign-out";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.message(), refusal);
    }
    (void)runTask(std::move(signingOut));
    EXPECT_TRUE(requestsTo(QStringLiteral("/api/v1/companion/bookings")).isEmpty());

    // Signed out, the status is all off without a request.
    server.clear();
    EXPECT_EQ(runTask(container->future(companionStatusProvider)), CompanionStatus::allOff());
    EXPECT_TRUE(requestsTo(QStringLiteral("/api/v1/companion/status")).isEmpty());
    expectNoSecretLogged();
}

// Loading the user and refreshing the tokens both change the session while the status request is
// open. Neither may cause another status request beyond the one retry after a refresh.
TEST_F(SessionEndToEndTest, ARestartWithoutACachedUserAsksForTheCompanionStatusOnce)
{
    const QString statusPath = QStringLiteral("/api/v1/companion/status");
    const struct {
        const char *name;
        // The first status request meets an expired access token: the refresh it causes changes the session
        // while the request is still on its way.
        bool expiredToken;
        int statusRequests; // with the token refresh: the first try and its retry
    } cases[] = { { "tokens valid", false, 1 }, { "tokens refreshed on the way", true, 2 } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        server.clear();
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
            FakeResponse::envelope(userJson(QStringLiteral("小鹿"), 1)).withDelay(20));
        // Only the status refuses the old token, so it alone brings about the refresh. The 60 ms
        // delay outlasts the 20 ms of the user request, so the user arrives while the status is
        // still open.
        server.on(QStringLiteral("GET"), statusPath, [expired = row.expiredToken](const RecordedRequest &request) {
            if (expired && request.header("Authorization") != kBearerTwo)
                return FakeResponse::json(401, Json { { "code", 40102 }, { "message", "登录已过期" } });
            return FakeResponse::envelope(Json { { "enabled", true } }).withDelay(60);
        });
        server.on(QStringLiteral("POST"), kRefreshPath, FakeResponse::envelope(refreshedData()).withDelay(10));
        container.reset(); // before the manager it points at
        preferences = std::make_shared<InMemoryPreferencesStore>();
        manager = managerOver(clock); // nothing cached: the bootstrap loads the user from the service
        start();

        // As the root view does: the user bootstrap kept alive, the router listening to the status.
        std::optional<AsyncValue<bool>> bootstrapped;
        // Declared before the subscriptions whose callbacks write to them, so they outlive those
        // callbacks at the end of each round.
        std::optional<AsyncValue<CompanionStatus>> status;
        const ProviderSubscription bootstrap = container->listen(
            qnUserSessionBootstrapProvider,
            [&bootstrapped](const auto &, const AsyncValue<bool> &next) { bootstrapped = next; }, true);
        const ProviderSubscription listening = container->listen(
            companionStatusProvider, [&status](const auto &, const AsyncValue<CompanionStatus> &next) { status = next; },
            true);
        // A value alone is not enough, since a provider that loads again may still carry its
        // previous one; it must also have stopped loading.
        const auto settled = [](const auto &value) { return value && value->hasValue() && !value->isLoading(); };
        runUntil([&] { return settled(bootstrapped) && settled(status); });
        // Lets any further request that is still to come reach the server; counting right away
        // could miss a second status request.
        testsupport::runUntilSettled();

        EXPECT_TRUE(status->value().enabled);
        EXPECT_EQ(requestsTo(QStringLiteral("/api/v1/me")).size(), 1);
        EXPECT_EQ(requestsTo(statusPath).size(), row.statusRequests);
        EXPECT_EQ(requestsTo(kRefreshPath).size(), row.expiredToken ? 1 : 0);
    }
}

} // namespace
