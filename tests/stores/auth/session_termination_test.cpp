/*
 * Tests the sign-out run of the termination coordinator against a registry of stub steps that note
 * their names and then succeed, throw or hang. build() wires store, coordinator and registry over
 * an in-memory secure store, run() drives one sign-out, and the tests compare the noted steps, the
 * result and the session left behind. The waits are cut to 60 and 40 ms, so a hanging step ends as
 * a recorded outcome instead of blocking the test. Two table tests cover the notice text made from
 * a result and the account id read from an access token.
 */
#include "stores/auth/session_termination_coordinator.h"

#include "api/im/access_token_account_id.h"
#include "async/completer.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "stores/auth/secure_session_persistence.h"
#include "stores/auth/session_cleanup_registry.h"

#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using testsupport::runTask;

namespace {

// build() seeds this key with a placeholder, and the full run must have replaced it with the
// marker below.
const QString kTerminationSessionKey = QStringLiteral("nuvo_session_v1");
// A sign-out overwrites the stored session with this marker instead of removing the key. It is
// compared as text, so field order and spacing count.
const QString kSignedOutMarker = QStringLiteral(R"({"version":1,"signed_out":true})");

// A token whose payload is {"sub": sub} (header and signature are never read).
QString tokenWithSubject(const QByteArray &subjectJson)
{
    // The subject goes in as raw JSON, so the caller picks its type: 42 gives {"sub":42}, while
    // "1007" with its quotes gives {"sub":"1007"}.
    const QByteArray payload = QByteArray(R"({"sub":)") + subjectJson + "}";
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
}

// succeed has to stay first: a step without an entry in the modes map gets the zero value, which
// must mean success.
enum class Mode { succeed, fail, hang };

// Goes up with each build and is never reset between tests, so a test compares with a value read
// earlier, not with a fixed number.
int buildsOfBoundProvider = 0;
const Provider<int> accountBoundProvider("accountBoundProvider", [](Ref &) { return ++buildsOfBoundProvider; });

// A sign-out over a registry whose every step records itself and succeeds, fails or never ends as told.
class SessionTerminationTest : public testing::Test {
protected:
    // Can be called again within a test to get a new container, store and coordinator. The secure
    // store, modes and steps are kept, so a test that reuses them clears them itself. The bound
    // provider is read once at the end, so that there is a built value for the run to invalidate.
    void build(std::optional<QString> userId = QStringLiteral("42"), QString accessToken = QStringLiteral("access-1"))
    {
        secure->setValue(kTerminationSessionKey, QStringLiteral("stored"));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                accessToken, QStringLiteral("refresh-1"), QStringLiteral("entry_home"), std::move(userId) }),
            sessionPersistenceProvider.overrideWithValue(persistence),
            sessionDiagnosticsClearProvider.overrideWithValue([] {}),
            sessionCleanupRegistryProvider.overrideWith([this](Ref &) { return registry(); }),
            sessionCleanupWaitProvider.overrideWithValue(60ms),
            sessionSignOutWaitProvider.overrideWithValue(40ms),
        });
        store = container->read(sessionStoreProvider.notifier());
        coordinator = container->read(sessionTerminationCoordinatorProvider.notifier());
        (void)container->read(accountBoundProvider);
    }

    // Not a coroutine, so in fail mode the exception leaves the registered callback itself and not
    // an awaited task. The coordinator has to cope with a step that throws before it returns
    // anything.
    QCoro::Task<void> outcome(const QString &step)
    {
        switch (modes[step]) {
        case Mode::fail:
            throw std::runtime_error("step failed");
        case Mode::hang:
            // Nothing completes this future, so the coordinator's wait limit is what ends the
            // step.
            return hung.future();
        case Mode::succeed:
            break;
        }
        // Completed before its future is handed out, so the step is already finished when awaited.
        Completer<void> done;
        done.complete();
        return done.future();
    }

    // The name is noted before the outcome is decided, so steps also lists those that throw or
    // hang.
    QCoro::Task<void> record(const QString &step)
    {
        steps << step;
        return outcome(step);
    }

    // Account clears are noted with the account id, as in "pages:42", and the other steps by bare
    // name. Tests rely on the colon to pick out the clears.
    std::shared_ptr<const SessionCleanupRegistry> registry()
    {
        auto registry = std::make_shared<SessionCleanupRegistry>();
        for (const QString &name : { QStringLiteral("pages"), QStringLiteral("user") }) {
            // name is captured by value because the callback runs long after the loop variable is
            // gone.
            registry->addAccountClear(name.toStdString(), [this, name](Ref, qint64 accountId) {
                return record(name + QLatin1Char(':') + QString::number(accountId));
            });
        }
        // Samples the store at the moment of the server call, to show later whether the tokens
        // were still there and the barrier was up.
        registry->setServerSignOut([this](Ref) {
            signOutSawTokens = store->state().isAuthenticated();
            signOutSawBarrier = store->isTerminating();
            return record(QStringLiteral("server"));
        });
        registry->setPushCleanup([this](Ref) { return record(QStringLiteral("push")); });
        registry->setNotificationCleanup([this](Ref) { return record(QStringLiteral("notifications")); });
        registry->addInvalidated(accountBoundProvider);
        // Marks where invalidation falls in the order and notes whether the session was already
        // empty, since rebuilt providers must not see the old account.
        registry->addInvalidation("recorder", [this](const Ref &) {
            steps << QStringLiteral("invalidate");
            sessionEmptyAtInvalidation = !store->state().isAuthenticated();
        });
        registry->setChatDisconnect([this](Ref) { return record(QStringLiteral("chat")); });
        return registry;
    }

    SessionTerminationResult run(SessionTerminationOptions options = {})
    {
        return runTask(coordinator->terminate(options));
    }

    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    // Must be declared after secure, which its initializer uses; members are initialized in
    // declaration order.
    std::shared_ptr<SecureSessionPersistence> persistence = std::make_shared<SecureSessionPersistence>(
        secure, QStringLiteral("prod"), QStringLiteral("https://api.test/api/v1"));
    std::map<QString, Mode> modes;
    // Declared before the container, so it is destroyed after it and outlives the run that may
    // still hold its future.
    Completer<void> hung;
    QStringList steps;
    bool signOutSawTokens = false;
    bool signOutSawBarrier = false;
    bool sessionEmptyAtInvalidation = false;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<SessionStore> store;
    std::shared_ptr<SessionTerminationCoordinator> coordinator;
};

TEST(SessionTerminationResultTest, NoticeTellsWhatWasLeftUndone)
{
    // The positions mean server confirmed, caches cleared, session cleared, chat disconnected,
    // then push and notification cleanup.
    const SessionTerminationResult complete { true, true, true, true, SessionCleanupStatus::confirmed,
        SessionCleanupStatus::confirmed };
    const QString offline = QStringLiteral("已退出本机，请联网后重试");
    const QString unconfirmed = QStringLiteral("已退出本机，但服务器未确认会话撤销；联网后请重新登录并退出所有设备");
    const QString signedOut = QStringLiteral("账号已退出");

    struct Row {
        const char *name;
        SessionTerminationResult result;
        std::optional<QString> notice;
    };
    std::vector<Row> rows { { "everything done", complete, std::nullopt } };
    // Each variant starts from the complete result and spoils just what its label says, so a row
    // shows the effect of that change alone.
    auto variant = [&](const char *name, auto change, std::optional<QString> notice) {
        SessionTerminationResult result = complete;
        change(result);
        rows.push_back({ name, result, std::move(notice) });
    };
    variant(
        "server unconfirmed", [](auto &r) { r.serverConfirmed = false; }, unconfirmed);
    variant(
        "caches left", [](auto &r) { r.businessCachesCleared = false; }, signedOut);
    variant(
        "session left", [](auto &r) { r.sessionCleared = false; }, signedOut);
    variant(
        "chat still connected", [](auto &r) { r.imDisconnected = false; }, signedOut);
    variant(
        "push unknown", [](auto &r) { r.pushCleanup = SessionCleanupStatus::unknown; }, signedOut);
    variant(
        "notifications failed", [](auto &r) { r.notificationCleanup = SessionCleanupStatus::failed; }, signedOut);
    // The combination has its own text: an unconfirmed server alone gives the long warning, and
    // leftover caches alone give the plain signed-out text.
    variant(
        "offline and caches left", [](auto &r) { r.serverConfirmed = r.businessCachesCleared = false; }, offline);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.result.noticeMessage(), row.notice);
    }
}

TEST(AccessTokenAccountIdTest, ReadsOnlyAPositiveIntegerSubject)
{
    // A subject may be a number or a numeric text, and a fraction is cut, so 9.7 gives 9. Zero,
    // negative ids and malformed tokens give no id instead of an exception.
    const struct {
        const char *name;
        std::optional<QString> token;
        std::optional<qint64> accountId;
    } rows[] = {
        { "integer", tokenWithSubject("42"), 42 },
        { "text", tokenWithSubject(R"("1007")"), 1007 },
        { "number truncated", tokenWithSubject("9.7"), 9 },
        { "zero", tokenWithSubject("0"), std::nullopt },
        { "negative", tokenWithSubject("-3"), std::nullopt },
        { "not a number", tokenWithSubject(R"("abc")"), std::nullopt },
        { "two segments", QStringLiteral("eyJzdWIiOjF9.c2ln"), std::nullopt },
        { "payload not base64", QStringLiteral("a.%%%.c"), std::nullopt },
        { "payload not json", QStringLiteral("a.bm90IGpzb24.c"), std::nullopt },
        { "payload a list", QStringLiteral("a.WzFd.c"), std::nullopt },
        { "empty", QString(), std::nullopt },
        { "none", std::nullopt, std::nullopt },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(friendCacheAccountIdFromAccessToken(row.token), row.accountId);
    }
}

TEST_F(SessionTerminationTest, RunsEveryStepInOrderUnderTheBarrierAndPublishesTheOutcomeOnce)
{
    build();
    const int boundBuilds = container->read(accountBoundProvider);
    auto first = coordinator->terminate();
    // Raised in the call, so a sign-in that comes now is refused.
    EXPECT_TRUE(store->isTerminating());
    EXPECT_TRUE(coordinator->state().running);
    // A sign-in during the run is turned away with false; accepting it would let the later steps
    // clear the new session.
    EXPECT_FALSE(runTask(store->acceptSession(AuthTokenSnapshot {
        QStringLiteral("a2"), QStringLiteral("r2"), QStringLiteral("entry_home"), QStringLiteral("7") })));
    // The second call joins the run in progress and its options have no effect: the server step
    // still runs below, with the tokens still present.
    auto second = coordinator->terminate({ .serverAlreadyConfirmed = true, .clearImmediately = true });

    const SessionTerminationResult result = runTask(std::move(first));
    EXPECT_EQ(runTask(std::move(second)), result);
    // The account caches are swept twice, before the server call and again after the chat
    // disconnect. The second sweep still names account 42 although the session is empty by then,
    // so the id has to be taken before the session is cleared.
    EXPECT_EQ(steps,
        QStringList(
            { "pages:42", "user:42", "server", "push", "notifications", "invalidate", "chat", "pages:42", "user:42" }));
    EXPECT_EQ(result,
        (SessionTerminationResult {
            true, true, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed }));
    EXPECT_EQ(result.noticeMessage(), std::nullopt);

    // Without clearImmediately the server's sign-out still carries the tokens, but the stored session is gone.
    EXPECT_TRUE(signOutSawTokens);
    EXPECT_TRUE(signOutSawBarrier);
    EXPECT_TRUE(sessionEmptyAtInvalidation);
    EXPECT_EQ(secure->value(kTerminationSessionKey), kSignedOutMarker);
    EXPECT_FALSE(store->state().isAuthenticated());
    EXPECT_FALSE(store->isTerminating());
    // The run invalidated the provider, so this read sees exactly one further build.
    EXPECT_EQ(container->read(accountBoundProvider), boundBuilds + 1);

    // The result stays in the state until it is consumed; consuming it a second time changes
    // nothing.
    EXPECT_EQ(coordinator->state(), (SessionTerminationState { false, result }));
    coordinator->consumeLastResult();
    EXPECT_EQ(coordinator->state(), SessionTerminationState {});
    coordinator->consumeLastResult();
    EXPECT_EQ(coordinator->state(), SessionTerminationState {});
}

TEST_F(SessionTerminationTest, AlreadyConfirmedAndImmediateClearSkipsTheServerAndEmptiesTheSessionAtOnce)
{
    build();
    const qint64 generation = store->state().generation;
    auto running = coordinator->terminate({ .serverAlreadyConfirmed = true, .clearImmediately = true });
    // Checked before the task is driven, so the session has to be emptied inside the terminate()
    // call itself.
    EXPECT_FALSE(store->state().isAuthenticated());
    // One sign-out raises the generation by one, and the identity changes with it.
    EXPECT_EQ(store->state().generation, generation + 1);

    const SessionTerminationResult result = runTask(std::move(running));
    EXPECT_FALSE(steps.contains(QStringLiteral("server")));
    // True because the caller said so, not because a server step ran.
    EXPECT_TRUE(result.serverConfirmed);
    EXPECT_EQ(result.noticeMessage(), std::nullopt);
}

TEST_F(SessionTerminationTest, EachFailingOrHangingStepIsRecordedAndTheRunStillEnds)
{
    // Both a throwing and a hanging step turn a yes-or-no field false. The push and notification
    // fields tell them apart: a hang leaves unknown, an exception gives failed. A step is keyed by
    // its noted name, so "pages:42" spoils that clear in both sweeps.
    const struct {
        const char *name;
        QString step;
        Mode mode;
        SessionTerminationResult expected;
    } rows[] = {
        { "server offline", "server", Mode::hang,
            { false, true, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed } },
        { "server refuses", "server", Mode::fail,
            { false, true, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed } },
        { "push hangs", "push", Mode::hang,
            { true, true, true, true, SessionCleanupStatus::unknown, SessionCleanupStatus::confirmed } },
        { "notifications fail", "notifications", Mode::fail,
            { true, true, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::failed } },
        { "a cache clear fails", "pages:42", Mode::fail,
            { true, false, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed } },
        { "a cache clear hangs", "user:42", Mode::hang,
            { true, false, true, true, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed } },
        { "chat disconnect hangs", "chat", Mode::hang,
            { true, true, true, false, SessionCleanupStatus::confirmed, SessionCleanupStatus::confirmed } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // build() does not reset these, and a mode left from the previous row would spoil this
        // one.
        modes.clear();
        steps.clear();
        modes[row.step] = row.mode;
        build();
        const SessionTerminationResult result = run();
        EXPECT_EQ(result, row.expected);
        // Chat comes after the server, push and notification steps, so its presence shows that an
        // earlier failure did not stop the run.
        EXPECT_TRUE(steps.contains(QStringLiteral("chat")));
        // The barrier must come down after a failed step too, or no later sign-in would be
        // accepted.
        EXPECT_FALSE(store->isTerminating());
    }
}

TEST_F(SessionTerminationTest, FailedStoredClearsAreRecordedAsAnUnclearedSession)
{
    build();
    // The signed-out marker is itself a write, so it cannot be stored now. The session in memory
    // is still emptied, and the result reports the session as not cleared.
    secure->setFailure(InMemorySecureStore::Operation::Write, ClientError::Kind::State);
    const SessionTerminationResult result = run();
    EXPECT_FALSE(result.sessionCleared);
    EXPECT_TRUE(result.businessCachesCleared);
    EXPECT_EQ(result.noticeMessage(), QStringLiteral("账号已退出"));
    EXPECT_FALSE(store->state().isAuthenticated());
}

TEST_F(SessionTerminationTest, AccountIdFallsBackToTheAccessTokenAndWithoutOneBothSweepsFail)
{
    // "u-9" is not a number, so the account id comes from the token's subject, 77.
    build(QStringLiteral("u-9"), tokenWithSubject("77"));
    EXPECT_TRUE(run().businessCachesCleared);
    // Two clears in each of two sweeps make four entries.
    EXPECT_EQ(steps.filter(QStringLiteral(":77")).size(), 4);

    steps.clear();
    // Neither the user id nor the token gives a number here, so the clears are not called at all
    // and the caches count as not cleared.
    build(QStringLiteral("u-9"), QStringLiteral("opaque-token"));
    const SessionTerminationResult confirmed = run({ .serverAlreadyConfirmed = true });
    EXPECT_FALSE(confirmed.businessCachesCleared);
    EXPECT_TRUE(steps.filter(QStringLiteral(":")).isEmpty());
    EXPECT_EQ(confirmed.noticeMessage(), QStringLiteral("账号已退出"));

    modes[QStringLiteral("server")] = Mode::fail;
    build(QStringLiteral("u-9"), QStringLiteral("opaque-token"));
    // The caches are again left over, but now the server failed as well, which changes the notice
    // to the offline text.
    EXPECT_EQ(run().noticeMessage(), QStringLiteral("已退出本机，请联网后重试"));
}

} // namespace
