/*
 * Drives the controller through what can happen after or during a login: a hung login, a lost
 * transport, an expiring ticket, and the application leaving and regaining the foreground. Tests
 * inject events into the fake client or foreground signals, then move the fixture's clock past a
 * bound or a retry delay. The client call that follows tells the recovery paths apart:
 * reauthenticate for a new login, resetAndLogin for a hard reset, getLoginStatus for a probe.
 * Before the clock moves, each test waits until the step that sets the timer has been reached.
 */
#include "services/im/im_connection_fixture.h"

#include "async/completer.h"
#include "platform/lifecycle/app_foreground.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QWidget>

namespace {

using namespace imconnectiontest;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

// Drives a task without blocking the test on it.
template<typename T> struct Running {
    // Must stay declared before driver: members are initialised in declaration order, and the
    // driver's initialiser passes the outcome on.
    std::shared_ptr<testsupport::runtask::TaskOutcome<T>> outcome
        = std::make_shared<testsupport::runtask::TaskOutcome<T>>();
    QCoro::Task<void> driver;
    explicit Running(QCoro::Task<T> task)
        : driver(testsupport::runtask::drive<T>(std::move(task), outcome))
    {
    }
};

// Any other exception gives a text that no expectation uses, so a wrong type fails the comparison.
QString failureMessage(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ImClientException &failure) {
        return failure.message();
    } catch (...) {
    }
    return QStringLiteral("(not a chat failure)");
}

TEST(ImConnectionControllerRecoveryTest, ALoginPastTheWaitBoundIsReplacedByAHardReset)
{
    ImConnectionFixture f;
    // The completer is not completed by anyone, so this login stays open for good.
    f.client->onInitialize = [](ImSession) -> QCoro::Task<void> {
        Completer<void> never;
        auto waiting = never.future();
        co_await std::move(waiting);
    };
    f.start();
    Running<void> connecting(f.controller->ensureConnected());
    // The login has to be running before the clock moves, or the 20 s would not count against it.
    runUntil([&f] { return f.client->callCount(QStringLiteral("initialize")) == 1; });

    f.advance(20s);
    runUntil([&connecting] { return connecting.outcome->done; });
    // The waiting caller gets its failure now, while recovery carries on by itself and connects
    // below.
    EXPECT_EQ(failureMessage(connecting.outcome->error), QStringLiteral("聊天连接尚未恢复，请稍后重试"));
    EXPECT_EQ(f.logCount(QStringLiteral("login_timeout")), 1);
    f.waitForState(ImConnectionState::Connected);
    // The first login is still pending, so it is replaced through resetAndLogin, with a second
    // ticket.
    EXPECT_EQ(f.client->callCount(QStringLiteral("resetAndLogin")), 1);
    EXPECT_EQ(f.ticketRequests(), 2);
    EXPECT_NE(std::find(f.states.begin(), f.states.end(), ImConnectionState::Reconnecting), f.states.end());
}

TEST(ImConnectionControllerRecoveryTest, TheTransportProbeDecidesBetweenWaitingReloginAndHardReset)
{
    struct Case {
        const char *name;
        ImSdkLoginStatus status;
        const char *expectedCall; // the call the probe leads to, or none
    };
    for (const Case &c : { Case { "logged in", ImSdkLoginStatus::LoggedIn, nullptr },
             Case { "logging in", ImSdkLoginStatus::LoggingIn, nullptr },
             Case { "logged out", ImSdkLoginStatus::LoggedOut, "reauthenticate" } }) {
        SCOPED_TRACE(c.name);
        ImConnectionFixture f;
        f.start();
        runTask(f.controller->ensureConnected());
        f.client->loginStatus = c.status;
        f.client->emitEvent(ImConnectionFailed { 6014, ImFailureKind::Transient });
        // Logged out: the SDK will not come back by itself, so the controller fetches a second
        // ticket and logs in again.
        if (c.expectedCall) {
            runUntil([&f, &c] { return f.client->callCount(QString::fromLatin1(c.expectedCall)) == 1; });
            f.waitForState(ImConnectionState::Connected);
            EXPECT_EQ(f.ticketRequests(), 2);
        } else {
            f.waitForState(ImConnectionState::Reconnecting);
            // Longer than the 104 s of all retry delays together, which shows that the controller
            // leaves the reconnecting to the SDK.
            f.advance(120s);
            EXPECT_EQ(f.ticketRequests(), 1);
            // The SDK reconnects by itself and says so.
            f.client->emitState(ImConnectionState::Connected);
            EXPECT_EQ(f.controller->state(), ImConnectionState::Connected);
        }
    }

    // Two probes that cannot tell lead to a hard reset with a new ticket.
    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());
    f.client->onGetLoginStatus = []() -> QCoro::Task<ImSdkLoginStatus> { co_return ImSdkLoginStatus::Unknown; };
    f.client->emitEvent(ImConnectionFailed { 6014, ImFailureKind::Transient });
    runUntil([&f] { return f.client->callCount(QStringLiteral("getLoginStatus")) == 1; });
    // Lets the first unknown answer take full effect, so that a reset after just one probe would
    // be seen.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.client->callCount(QStringLiteral("resetAndLogin")), 0);
    // The second probe comes after the first retry delay, and its unknown answer triggers the
    // reset.
    f.advance(1s);
    runUntil([&f] { return f.client->callCount(QStringLiteral("resetAndLogin")) == 1; });
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.client->callCount(QStringLiteral("getLoginStatus")), 2);
    EXPECT_EQ(f.ticketRequests(), 2);
}

TEST(ImConnectionControllerRecoveryTest, AHardResetPastTheWaitBoundSchedulesARetryWithANewTicket)
{
    ImConnectionFixture f;
    // Only the hard reset hangs. The first login and the later reauthenticate use other calls and
    // can succeed.
    f.client->onResetAndLogin = [](ImSession) -> QCoro::Task<void> {
        Completer<void> never;
        auto waiting = never.future();
        co_await std::move(waiting);
    };
    f.start();
    runTask(f.controller->ensureConnected());
    f.client->onGetLoginStatus = []() -> QCoro::Task<ImSdkLoginStatus> { co_return ImSdkLoginStatus::Unknown; };
    f.client->emitEvent(ImConnectionFailed { 6014, ImFailureKind::Transient });
    runUntil([&f] { return f.client->callCount(QStringLiteral("getLoginStatus")) == 1; });
    f.advance(1s);
    runUntil([&f] { return f.client->callCount(QStringLiteral("resetAndLogin")) == 1; });

    // The hard reset has the same 20 s bound as a login, but running past it leads to a scheduled
    // retry and not to another reset.
    f.advance(20s);
    EXPECT_EQ(f.logCount(QStringLiteral("sdk_reset_timeout")), 1);
    EXPECT_EQ(f.controller->state(), ImConnectionState::Reconnecting);
    const int before = f.ticketRequests();
    f.advance(3s); // the second retry delay: the first was used by the probe
    runUntil([&f] { return f.client->callCount(QStringLiteral("reauthenticate")) == 1; });
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), before + 1);
}

TEST(ImConnectionControllerRecoveryTest, TheTicketIsRenewedAheadOfItsExpiryAndThePrefetchedOneIsUsed)
{
    ImConnectionFixture f;
    // The first ticket lives 11 minutes, later ones two hours.
    f.ticketAnswer = [&f](int request) {
        Json ticket = f.ticketJson(request);
        // Renewal starts ten minutes before the expiry, so an 11 minute ticket is renewed after 60
        // s: nothing at 59 s, a request at 60 s.
        if (request == 1)
            ticket["expires_at"] = (f.clock.now() + 11min).toIsoUtc().toStdString();
        return FakeResponse::envelope(ticket);
    };
    f.start();
    runTask(f.controller->ensureConnected());
    f.advance(59s);
    EXPECT_EQ(f.ticketRequests(), 1);
    f.advance(1s); // ten minutes before the expiry
    // Waits until the new ticket is held, not merely requested, because the login below has to
    // find it.
    runUntil([&f] { return f.controller->holdsPrefetchedSession(); });
    EXPECT_EQ(f.ticketRequests(), 2);
    // Prefetching leaves the running login alone; the new ticket is only stored.
    EXPECT_EQ(f.client->callCount(QStringLiteral("reauthenticate")), 0);

    // The clock then stands at 60 + 601 = 661 s, just past the expiry at 660 s.
    f.advance(10min + 1s); // one second past the expiry
    runUntil([&f] { return f.client->callCount(QStringLiteral("reauthenticate")) == 1; });
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.client->lastSession->userSig, QStringLiteral("sig-2"));
    // Still two requests: the login used the prefetched ticket and did not ask for a third.
    EXPECT_EQ(f.ticketRequests(), 2);
}

TEST(ImConnectionControllerRecoveryTest, AShortTicketIsPrefetchedAtOnceAndAFailedPrefetchIsTriedAgainWithinAMinute)
{
    ImConnectionFixture f;
    f.ticketAnswer = [&f](int request) {
        // The second request is the prefetch, and this answer makes it fail.
        if (request == 2)
            return FakeResponse::envelope(Json { { "account_status", "failed" } });
        Json ticket = f.ticketJson(request);
        // With 5 min 30 s to live, the renewal point ten minutes before the expiry lies 4 min 30 s
        // in the past, so the prefetch starts at once.
        if (request == 1)
            ticket["expires_at"] = (f.clock.now() + 5min + 30s).toIsoUtc().toStdString();
        return FakeResponse::envelope(ticket);
    };
    f.start();
    runTask(f.controller->ensureConnected());
    runUntil([&f] { return f.ticketRequests() == 2; }); // the prefetch's start is already past
    // The failed prefetch's retry timer joins the session's expiry timer.
    runUntil([&f] { return f.clock.pendingTimerCount() == 2; });
    // The retry comes 60 s after the failure, well before the expiry at 330 s, so the third
    // request cannot be caused by the expiry timer.
    f.advance(59s);
    EXPECT_EQ(f.ticketRequests(), 2);
    f.advance(1s);
    runUntil([&f] { return f.ticketRequests() == 3; });
    // A failed prefetch does not disturb the connection, as the first ticket is still valid.
    EXPECT_EQ(f.client->callCount(QStringLiteral("reauthenticate")), 0);
}

TEST(ImConnectionControllerRecoveryTest, TheBackgroundStopsRetriesAndTheForegroundResumes)
{
    ImConnectionFixture f;
    f.ticketAnswer = [&f](int request) {
        if (request == 1)
            return FakeResponse::envelope(Json { { "account_status", "failed" } });
        return FakeResponse::envelope(f.ticketJson(request));
    };
    f.start();
    (void)connectFailure(*f.controller);
    // The failed attempt is over and its retry is pending, which is what going to the background
    // has to stop.
    runUntil([&f] { return f.logCount(QStringLiteral("session")) == 1; });

    Q_EMIT AppForeground::instance().wentToBackground();
    const ImClientException paused = connectFailure(*f.controller);
    EXPECT_EQ(paused.message(), QStringLiteral("请回到前台后重试"));
    EXPECT_EQ(paused.kind(), ImFailureKind::Unknown);
    // The first retry was due after 1 s, so an unchanged request count shows that the background
    // cancelled it.
    f.advance(120s);
    EXPECT_EQ(f.ticketRequests(), 1);

    Q_EMIT AppForeground::instance().resumed();
    // Resuming connects without any move of the clock, so it does not wait for a retry delay.
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.ticketRequests(), 2);
}

TEST(ImConnectionControllerRecoveryTest, ResumingWithAnExpiredTicketLogsInAgainWithANewOne)
{
    ImConnectionFixture f;
    // Short enough to run out during the two hours in the background below.
    f.ticketLifetime = 30min;
    f.start();
    runTask(f.controller->ensureConnected());
    Q_EMIT AppForeground::instance().wentToBackground();
    f.advance(2h); // no timer runs in the background
    EXPECT_EQ(f.ticketRequests(), 1);

    // Both calls are started before either can finish, so the second joins the first: one probe,
    // one new ticket and one login serve both.
    Running<void> resuming(f.controller->recoverOnForeground());
    Running<void> joining(f.controller->recoverOnForeground());
    runUntil([&resuming, &joining] { return resuming.outcome->done && joining.outcome->done; });
    f.waitForState(ImConnectionState::Connected);
    EXPECT_EQ(f.client->callCount(QStringLiteral("reauthenticate")), 1);
    EXPECT_EQ(f.ticketRequests(), 2);
    EXPECT_EQ(f.client->callCount(QStringLiteral("getLoginStatus")), 1);
}

TEST(ImConnectionControllerRecoveryTest, AFocusLossDoesNotPauseButMinimisingDoes)
{
    // A real window is needed, because minimising and restoring it is what moves the application
    // between background and foreground below.
    QWidget window;
    window.resize(200, 100);
    window.show();
    testsupport::drainEvents();
    AppForeground &lifecycle = AppForeground::instance();
    ASSERT_TRUE(lifecycle.isInForeground());

    ImConnectionFixture f;
    f.start();
    runTask(f.controller->ensureConnected());
    // Emits the signal directly, ending on inactive, to imitate a focus that comes and goes while
    // the window stays visible.
    for (const Qt::ApplicationState state : { Qt::ApplicationInactive, Qt::ApplicationActive, Qt::ApplicationInactive })
        Q_EMIT qGuiApp->applicationStateChanged(state);
    // The foreground decision is made with a delay, so checking earlier would prove nothing.
    runUntil([&lifecycle] { return !lifecycle.isSettling(); });
    testsupport::runUntilSettled();
    runTask(f.controller->ensureConnected());
    // Coming back to the foreground probes the login status, so no probe means that no pause and
    // resume took place.
    EXPECT_EQ(f.client->callCount(QStringLiteral("getLoginStatus")), 0);

    window.showMinimized();
    runUntil([&lifecycle] { return !lifecycle.isInForeground(); });
    EXPECT_EQ(connectFailure(*f.controller).message(), QStringLiteral("请回到前台后重试"));

    window.showNormal();
    runUntil([&lifecycle] { return lifecycle.isInForeground(); });
    runUntil([&f] { return f.client->callCount(QStringLiteral("getLoginStatus")) == 1; });
    runTask(f.controller->ensureConnected());
    // The probe finds the login intact and the ticket is still valid, so restoring the window
    // costs no new ticket.
    EXPECT_EQ(f.ticketRequests(), 1);
}

} // namespace
