/*
 * Drives the connection controller through logins, retries, account changes and sign-out. Each
 * test scripts the ticket answers or the fake client in ImConnectionFixture, starts it, then waits
 * for a state or takes the failure of a connect call. Counts of ticket requests and client calls
 * then show which path the controller took. Retry delays pass on the fixture's clock through
 * advance, so a test first waits until the step that sets a timer has run.
 */
#include "services/im/im_connection_fixture.h"

#include "async/completer.h"
#include "stores/auth/session_termination_coordinator.h"

#include <gtest/gtest.h>

namespace {

using namespace imconnectiontest;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

TEST(ImConnectionControllerLoginTest, CallersWhileIdleShareOneTicketAndOneLogin)
{
    ImConnectionFixture f;
    f.start();
    EXPECT_EQ(f.controller->state(), ImConnectionState::Idle);
    // QCoro tasks start running when they are created, so both calls are under way before either
    // is awaited. The third call below finds the connection up and asks for nothing.
    auto first = f.controller->ensureConnected();
    auto second = f.controller->ensureConnected();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(f.controller->ensureConnected());

    EXPECT_EQ(f.ticketRequests(), 1);
    EXPECT_EQ(f.client->callCount(QStringLiteral("initialize")), 1);
    // The client's own connecting and connected during the login change nothing until the login ends.
    EXPECT_EQ(f.states, (std::vector { ImConnectionState::Connecting, ImConnectionState::Connected }));
    EXPECT_EQ(f.client->lastSession->userSig, QStringLiteral("sig-1"));
}

TEST(ImConnectionControllerLoginTest, SignedInAtStartConnectsByItself)
{
    ImConnectionFixture f;
    f.start();
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), 1);

    // Without a session the controller stays idle, and an explicit connect fails before a ticket
    // is requested.
    ImConnectionFixture signedOut;
    signedOut.start(std::nullopt);
    testsupport::runUntilSettled();
    EXPECT_EQ(signedOut.controller->state(), ImConnectionState::Idle);
    EXPECT_EQ(connectFailure(*signedOut.controller).message(), QStringLiteral("登录会话已变更，请重新进入聊天"));
    EXPECT_EQ(signedOut.ticketRequests(), 0);
}

TEST(ImConnectionControllerLoginTest, OnboardingKeepsChatOffUntilItEnds)
{
    ImConnectionFixture f;
    // The user holds tokens, but the next step is not yet entry_home, so connecting is refused
    // just as it is when signed out.
    AuthTokenSnapshot onboarding = signedInAs(QStringLiteral("1"));
    onboarding.nextStep = QStringLiteral("complete_profile");
    f.start(onboarding);
    testsupport::runUntilSettled();
    EXPECT_EQ(connectFailure(*f.controller).message(), QStringLiteral("登录会话已变更，请重新进入聊天"));
    EXPECT_EQ(f.ticketRequests(), 0);

    // The tokens stay the same and only the next step changes; that alone must make the controller
    // connect without a call from outside.
    f.session().setSession(onboarding.accessToken, QStringLiteral("entry_home"), onboarding.refreshToken,
        { .persist = false });
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), 1);
}

TEST(ImConnectionControllerLoginTest, RestRejectionIsTerminalUntilTheNextSignIn)
{
    struct Case {
        const char *name;
        qint64 code;
    };
    // Both rejections arrive in an HTTP 200 answer, so the code in the body decides.
    for (const Case &c : { Case { "unauthorized", 40101 }, Case { "chat disabled", 40302 } }) {
        SCOPED_TRACE(c.name);
        ImConnectionFixture f;
        f.ticketAnswer = [&c](int) {
            return FakeResponse::json(200, Json { { "code", c.code }, { "message", "聊天功能暂不可用" }, { "data", nullptr } });
        };
        f.start();
        const ImClientException failure = connectFailure(*f.controller);
        EXPECT_EQ(failure.message(), QStringLiteral("聊天功能暂不可用"));
        EXPECT_EQ(failure.kind(), ImFailureKind::AccountRejected);
        // The REST code is not handed on as a chat error code; only the message and the kind reach
        // the caller.
        EXPECT_FALSE(failure.code());
        EXPECT_EQ(f.controller->state(), ImConnectionState::Failed);
        EXPECT_EQ(f.logCount(QStringLiteral("terminal")), 1);

        // Held until the session changes: no further request, no retry.
        EXPECT_EQ(connectFailure(*f.controller).message(), QStringLiteral("聊天功能暂不可用"));
        // Longer than all five retry delays together (1 + 3 + 10 + 30 + 60 = 104 s), so a retry
        // scheduled by mistake would show up as a second request.
        f.advance(120s);
        EXPECT_EQ(f.ticketRequests(), 1);

        // Back to the fixture's own ticket answer, so the new sign-in can succeed.
        f.ticketAnswer = nullptr;
        f.signIn(QStringLiteral("1"), QStringLiteral("again"));
        f.waitForState(ImConnectionState::Connected);
        EXPECT_EQ(f.ticketRequests(), 2);
    }
}

TEST(ImConnectionControllerLoginTest, TransientFailuresRetryOnTheFixedDelaysFiveTimesAtMost)
{
    ImConnectionFixture f;
    // The request itself succeeds here; it is the failed account status in the answer that makes
    // the attempt fail as Transient.
    f.ticketAnswer = [](int) {
        return FakeResponse::envelope(Json { { "account_status", "failed" } });
    };
    f.start();
    const ImClientException failure = connectFailure(*f.controller);
    EXPECT_EQ(failure.message(), QStringLiteral("聊天账号初始化失败，请稍后重试"));
    EXPECT_EQ(failure.kind(), ImFailureKind::Transient);
    // The attempt has to be over before the clock moves, or its retry timer might not be set yet.
    runUntil([&f] { return f.logCount(QStringLiteral("session")) == 1; });
    EXPECT_EQ(f.controller->state(), ImConnectionState::Reconnecting);

    int requests = f.ticketRequests();
    // Each delay is checked from both sides. For 3 s, the clock moves 2999 ms without a request,
    // and the last millisecond brings exactly one.
    for (const std::chrono::seconds delay : { 1s, 3s, 10s, 30s, 60s }) {
        SCOPED_TRACE(delay.count());
        f.advance(delay - 1ms);
        EXPECT_EQ(f.ticketRequests(), requests);
        f.advance(1ms);
        ++requests;
        // Every attempt fails and logs once, so the log count catches up with the request count
        // when the attempt has ended and the next delay is running.
        runUntil([&f, requests] { return f.logCount(QStringLiteral("session")) == requests; });
        EXPECT_EQ(f.ticketRequests(), requests);
    }
    // After the first attempt and five retries no sixth retry comes, yet the state stays
    // Reconnecting and does not turn to Failed.
    f.advance(600s);
    EXPECT_EQ(f.ticketRequests(), requests);
    EXPECT_EQ(f.controller->state(), ImConnectionState::Reconnecting);
}

TEST(ImConnectionControllerLoginTest, AFailedChatLoginIsRetriedAndAConfigurationFailureIsTerminal)
{
    ImConnectionFixture f;
    int logins = 0;
    // Only the first login fails, so the second one shows that a chat login error is retried like
    // a ticket error.
    f.client->onInitialize = [&logins](ImSession) -> QCoro::Task<void> {
        ++logins;
        if (logins == 1)
            throw ImClientException(QStringLiteral("聊天登录失败（错误码：6012）"), 6012, ImFailureKind::Transient);
        co_return;
    };
    f.start();
    EXPECT_EQ(connectFailure(*f.controller).code(), 6012);
    EXPECT_EQ(f.logCount(QStringLiteral("login")), 1);
    f.advance(1s);
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(logins, 2);
    EXPECT_EQ(f.ticketRequests(), 2); // the retry asks for a new ticket

    // The event carries just a code and a kind, so the message checked below comes from the
    // controller. The state has to change before emitEvent returns, as nothing is waited for here.
    f.client->emitEvent(ImConnectionFailed { 70001, ImFailureKind::Configuration });
    EXPECT_EQ(f.controller->state(), ImConnectionState::Failed);
    const ImClientException terminal = connectFailure(*f.controller);
    EXPECT_EQ(terminal.message(), QStringLiteral("聊天服务暂不可用"));
    EXPECT_EQ(terminal.code(), 70001);
    EXPECT_EQ(terminal.kind(), ImFailureKind::Configuration);
}

TEST(ImConnectionControllerLoginTest, KickedOutSetsTheNoticeAndLogsInAgainWithANewTicket)
{
    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());
    // Read before the event, because the notice holds the generation of the session that was
    // kicked out.
    const qint64 generation = f.session().state().generation;

    f.client->emitEvent(ImSessionKickedOut {});
    EXPECT_EQ(f.container->read(sessionKickedOutNoticeProvider), std::optional<qint64>(generation));
    EXPECT_EQ(f.controller->state(), ImConnectionState::Reconnecting);
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), 2);
    // The client was initialized before, so the new login goes through reauthenticate, with the
    // second ticket's signature.
    EXPECT_EQ(f.client->callCount(QStringLiteral("reauthenticate")), 1);
    EXPECT_EQ(f.client->lastSession->userSig, QStringLiteral("sig-2"));

    // A new sign-in clears the notice.
    f.signIn(QStringLiteral("2"));
    EXPECT_EQ(f.container->read(sessionKickedOutNoticeProvider), std::nullopt);
}

TEST(ImConnectionControllerLoginTest, AnOperationWithExpiredCredentialsRunsOnceMoreAfterANewLogin)
{
    ImConnectionFixture f;
    f.start();
    int runs = 0;
    // Fails on the first run and returns 7 on the second, so the result proves that the operation
    // itself was repeated after the new login.
    const auto expiredOnce = [&runs]() -> QCoro::Task<int> {
        if (++runs == 1)
            throw ImClientException(QStringLiteral("凭据过期"), 70001, ImFailureKind::CredentialExpired);
        co_return 7;
    };
    EXPECT_EQ(runTask(f.controller->readWhenConnected<int>(expiredOnce)), 7);
    EXPECT_EQ(runs, 2);
    // One ticket for the first connection and one for the login that replaced the expired
    // credentials.
    EXPECT_EQ(f.ticketRequests(), 2);
    EXPECT_EQ(f.client->callCount(QStringLiteral("reauthenticate")), 1);

    runs = 0;
    // The co_return after the throw is not reached, but it makes the lambda a coroutine, so the
    // exception is kept in the task and not thrown from the call.
    const auto alwaysExpired = [&runs]() -> QCoro::Task<void> {
        ++runs;
        throw ImClientException(QStringLiteral("凭据过期"), 70001, ImFailureKind::CredentialExpired);
        co_return;
    };
    EXPECT_THROW(runTask(f.controller->readWhenConnected<void>(alwaysExpired)), ImClientException);
    // One repeat is the limit: a second expiry goes to the caller, which keeps a lasting failure
    // from looping.
    EXPECT_EQ(runs, 2);

    runs = 0;
    const auto rejected = [&runs]() -> QCoro::Task<void> {
        ++runs;
        throw ImClientException(QStringLiteral("发送失败"), 10007, ImFailureKind::Transient);
        co_return;
    };
    EXPECT_THROW(runTask(f.controller->readWhenConnected<void>(rejected)), ImClientException);
    // Only an expired credential earns a repeat. Another failure may not be run again, even one
    // whose kind is Transient.
    EXPECT_EQ(runs, 1);
}

TEST(ImConnectionControllerLoginTest, ATokenRefreshKeepsTheConnectionAndANewSignInReconnects)
{
    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());
    // Drops the states of the first connection, so that what is recorded below comes from the
    // session changes alone.
    f.states.clear();

    // Same subject and generation: nothing changes.
    f.session().setSession(accessTokenFor(QStringLiteral("1"), QStringLiteral("refreshed")),
        QStringLiteral("entry_home"), QStringLiteral("r2"), { .persist = false });
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.states.empty());
    EXPECT_EQ(f.client->callCount(QStringLiteral("logout")), 0);

    // The same user signing in again starts a new generation: the old identity is logged out first.
    f.signIn(QStringLiteral("1"), QStringLiteral("new"));
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.states.front(), ImConnectionState::Disconnected);
    EXPECT_EQ(f.ticketRequests(), 2);
    // The filter leaves out other client calls, so the order is exact: the old identity's logout
    // comes before the second initialize.
    EXPECT_EQ(f.client->calls.filter(QRegularExpression(QStringLiteral("^(initialize|logout)$"))),
        (QStringList { QStringLiteral("initialize"), QStringLiteral("logout"), QStringLiteral("initialize") }));
}

TEST(ImConnectionControllerLoginTest, AnAccountSwitchDropsTheOldAccountsTicket)
{
    ImConnectionFixture f;
    f.ticketAnswer = [&f](int request) {
        FakeResponse response = FakeResponse::envelope(f.ticketJson(request));
        // Holds back only the first answer, so that it arrives after the account has changed.
        if (request == 1)
            response.withDelay(300);
        return response;
    };
    f.start();
    // The switch must fall between the first request and its answer, so the test waits until that
    // ticket is issued.
    runUntil([&f] { return f.ticketsIssued == 1; });
    f.signIn(QStringLiteral("2"));
    f.waitForState(ImConnectionState::Connected);
    // The first ticket's late answer has arrived by then.
    testsupport::runUntilSettled();

    EXPECT_EQ(f.controller->state(), ImConnectionState::Connected);
    // A single login with the second signature means that the first account's ticket did not reach
    // the client, not even when it came late.
    EXPECT_EQ(f.client->callCount(QStringLiteral("initialize")), 1);
    EXPECT_EQ(f.client->lastSession->userSig, QStringLiteral("sig-2"));
}

TEST(ImConnectionControllerLoginTest, DisconnectDuringALoginDropsItAndLogsOutAfterIt)
{
    ImConnectionFixture f;
    Completer<void> loginAnswer;
    // Keeps the login open until the test completes loginAnswer.
    f.client->onInitialize = [&loginAnswer](ImSession) -> QCoro::Task<void> {
        auto waiting = loginAnswer.future();
        co_await std::move(waiting);
    };
    f.start();
    runUntil([&f] { return f.client->callCount(QStringLiteral("initialize")) == 1; });

    // Starts disconnect without waiting for it, since it cannot finish before the login does and
    // the test still has to release that login.
    auto outcome = std::make_shared<testsupport::runtask::TaskOutcome<void>>();
    auto driver = testsupport::runtask::drive<void>(f.controller->disconnect(), outcome);
    // The state changes at once, although the logout has yet to run.
    EXPECT_EQ(f.controller->state(), ImConnectionState::Disconnected);
    testsupport::runUntilIdle();
    EXPECT_EQ(f.client->callCount(QStringLiteral("logout")), 0); // queued behind the login

    loginAnswer.complete();
    runUntil([&outcome] { return outcome->done; });
    EXPECT_FALSE(outcome->error);
    // The logout follows the login it was queued behind, and the late success of that login does
    // not bring the state back to Connected.
    EXPECT_EQ(f.client->calls.filter(QRegularExpression(QStringLiteral("^(initialize|logout)$"))),
        (QStringList { QStringLiteral("initialize"), QStringLiteral("logout") }));
    EXPECT_EQ(f.controller->state(), ImConnectionState::Disconnected);
}

TEST(ImConnectionControllerLoginTest, SignOutDisconnectsTheChat)
{
    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());

    const auto coordinator = f.container->read(sessionTerminationCoordinatorProvider.notifier());
    const SessionTerminationResult result
        = runTask(coordinator->terminate({ .serverAlreadyConfirmed = true }), std::chrono::seconds(15));
    EXPECT_TRUE(result.imDisconnected);
    EXPECT_EQ(f.controller->state(), ImConnectionState::Disconnected);
    // Logged out by the session change and again by the chat step; nothing logs in afterwards.
    EXPECT_GE(f.client->callCount(QStringLiteral("logout")), 1);
    EXPECT_EQ(f.client->calls.last(), QStringLiteral("logout"));
    EXPECT_EQ(connectFailure(*f.controller).message(), QStringLiteral("登录会话已变更，请重新进入聊天"));
}

} // namespace
