/*
 * Takes the chat client through login, logout, account switch, reset, renewed login and disposal,
 * and checks each path against the ordered SDK calls, the connection states and the events.
 * Failures, delays and replies that never come are scripted per SDK call, and time is a clock the
 * test moves, so timeouts run without real waiting. The three records grow through a test, so
 * several tests clear them just before the step they measure.
 */
#include "services/im/tencent_im_chat_client_fixture.h"

#include "async/timeout_error.h"
#include "services/im/im_presence_transport.h"

using namespace std::chrono_literals;

namespace {

using State = ImConnectionState;

const ImConversationKey kLifecycleBobKey = ImConversationKey::c2c(QStringLiteral("bob"));

} // namespace

class TencentImChatClientLifecycleTest : public TencentImChatClientFixture { };

TEST_F(TencentImChatClientLifecycleTest, InitializeLogsInEveryTimeAndReportsConnectingThenConnected)
{
    logIn();
    logIn();

    // Initialisation and the three listeners happen once, ahead of the first login; the second
    // login for the same user repeats only the login call.
    EXPECT_EQ(sdk->calls,
        QStringList({ "initSdk", "addMessageListener", "addConversationListener", "addGroupListener", "login:alice",
            "login:alice" }));
    // Each login: the client's connecting, the SDK's connecting and connected callbacks, the client's connected.
    const QList<State> oneLogin { State::Connecting, State::Connecting, State::Connected, State::Connected };
    EXPECT_EQ(states, oneLogin + oneLogin);
    EXPECT_EQ(await(client->getLoginStatus()), ImSdkLoginStatus::LoggedIn);
}

TEST_F(TencentImChatClientLifecycleTest, UnusableSessionsAndTheMockSignatureAreRefusedBeforeAnySdkCall)
{
    ImSession mock = session(QStringLiteral("alice"));
    // The rest of this session is usable, so the signature text alone causes the refusal.
    mock.userSig = QStringLiteral("mock_usersig_alice");
    ImSession noAppId = session(QStringLiteral("alice"));
    noAppId.sdkAppId = 0;
    ImSession noUser = session(QStringLiteral("alice"));
    noUser.imUserId.clear();
    const struct {
        const char *name;
        ImSession session;
        QString message;
    } cases[] = {
        { "mock signature", mock, QStringLiteral("当前测试环境只提供 Mock UserSig，尚未配置真实腾讯 IM 测试应用") },
        { "no app id", noAppId, QStringLiteral("聊天会话信息不完整，请重新获取会话") },
        { "no user", noUser, QStringLiteral("聊天会话信息不完整，请重新获取会话") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        const auto error = failure(client->initialize(row.session));
        EXPECT_EQ(error.message(), row.message);
        EXPECT_EQ(error.kind(), ImFailureKind::Unknown);
    }
    // The check comes before the client announces anything: a refused session leaves not even a
    // connecting state.
    EXPECT_TRUE(sdk->calls.isEmpty());
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(TencentImChatClientLifecycleTest, AnotherAppIdReinitialisesAndRegistersTheListenersAgain)
{
    logIn();
    sdk->calls.clear();
    ImSession other = session(QStringLiteral("alice"));
    // Any id other than the service's own will do; it forces the SDK to be set up anew and makes
    // the login that follows fail.
    other.sdkAppId = service.sdkAppId() + 1;

    const auto error = failure(client->initialize(other)); // the service knows only its own app id

    // The old app is logged out and un-initialised before the new one is set up. The listeners
    // have to be added again after the new initSdk, and before the login.
    EXPECT_EQ(sdk->calls,
        QStringList({ "logout", "unInitSdk", "initSdk", "addMessageListener", "addConversationListener",
            "addGroupListener", "login:alice" }));
    // Only the start is compared, because the code in the message is the service's choice.
    EXPECT_TRUE(error.message().startsWith(QStringLiteral("登录聊天服务失败（错误码：")));
    EXPECT_EQ(states.last(), State::Failed);
    EXPECT_TRUE(eventsOf<ImConnectionFailed>().isEmpty()); // a login failure reaches the caller only
}

TEST_F(TencentImChatClientLifecycleTest, AnotherUserOnTheSameAppLogsTheFirstOneOutFirst)
{
    logIn();
    sdk->calls.clear();
    logIn(QStringLiteral("bob"));
    // With the app id unchanged the SDK and its listeners stay in place; only the logged-in user
    // is exchanged.
    EXPECT_EQ(sdk->calls, QStringList({ "logout", "login:bob" }));
}

TEST_F(TencentImChatClientLifecycleTest, SdkFailuresCarryTheCodeAndItsKind)
{
    localSdk->script().set(QStringLiteral("login"), { .code = 70001, .times = 1 });
    const auto login = failure(client->initialize(session(QStringLiteral("alice"))));
    EXPECT_EQ(login.message(), QStringLiteral("登录聊天服务失败（错误码：70001）"));
    EXPECT_EQ(login.code(), 70001);
    EXPECT_EQ(login.kind(), ImFailureKind::CredentialExpired);
    // A refused login gives two states, not four: the SDK's own connecting callback does not
    // occur, so the single connecting is the client's.
    EXPECT_EQ(states, QList<State>({ State::Connecting, State::Failed }));

    // The SDK stays initialised: the next attempt only logs in.
    sdk->calls.clear();
    logIn();
    EXPECT_EQ(sdk->calls, QStringList({ "login:alice" }));

    // A failed logout is passed on to the caller with its code and kind, just like a failed login.
    localSdk->script().set(QStringLiteral("logout"), { .code = 6012, .times = 1 });
    const auto logout = failure(client->logout());
    EXPECT_EQ(logout.message(), QStringLiteral("退出聊天服务失败（错误码：6012）"));
    EXPECT_EQ(logout.kind(), ImFailureKind::Transient);
}

TEST_F(TencentImChatClientLifecycleTest, InitialisationFailureOfAConfigurationKindAlsoReportsTheConnectionFailure)
{
    localSdk->script().set(QStringLiteral("initSdk"), { .code = 70013, .times = 1 });
    const auto error = failure(client->initialize(session(QStringLiteral("alice"))));
    EXPECT_EQ(error.message(), QStringLiteral("初始化聊天服务失败（错误码：70013）"));
    EXPECT_EQ(error.kind(), ImFailureKind::Configuration);
    // Unlike a login failure, which only the caller sees, this one is raised as an event as well
    // as thrown.
    EXPECT_EQ(eventsOf<ImConnectionFailed>(), QList<ImConnectionFailed>({ { 70013, ImFailureKind::Configuration } }));
    EXPECT_EQ(states, QList<State>({ State::Connecting, State::Failed }));
}

TEST_F(TencentImChatClientLifecycleTest, StaleResultsAfterLogoutResetOrAccountSwitchAreRefused)
{
    // Stored as functions because each interruption has to begin after its own load is under way,
    // not when the table is built.
    const struct {
        const char *name;
        std::function<QCoro::Task<void>()> interrupt;
    } cases[] = {
        { "logout", [this] { return client->logout(); } },
        { "reset", [this] { return client->resetAndLogin(session(QStringLiteral("alice"))); } },
        { "switch", [this] { return client->initialize(session(QStringLiteral("bob"))); } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Run for each row because the row before leaves another state behind: nobody logged in
        // after the logout, Alice after the reset.
        logIn();
        // Holds the history answer back for a second, so that it arrives after the interruption.
        localSdk->script().set(QStringLiteral("getHistoryMessageList"), { .delay = 1s, .times = 1 });
        StartedImTask<QList<ImMessage>> load(client->loadMessages(kLifecycleBobKey));
        auto interrupt = row.interrupt();
        await(std::move(interrupt));
        finishAdvancing(load, 500ms);
        ASSERT_TRUE(load.outcome->error);
        try {
            std::rethrow_exception(load.outcome->error);
        } catch (const ImClientException &error) {
            // The reset logs the same user in again and its row still ends here: a result belongs
            // to the login it was requested under, not just to the user id.
            EXPECT_EQ(error.message(), QStringLiteral("聊天账号已切换，请重试"));
        }
    }
}

TEST_F(TencentImChatClientLifecycleTest, ResetStopsALoginInFlightWithoutItsStates)
{
    localSdk->script().set(QStringLiteral("login"), { .delay = 2s, .times = 1 });
    StartedImTask<void> first(client->initialize(session(QStringLiteral("alice"))));
    // Lets the first login reach the SDK, so that the reset meets it in flight.
    testsupport::drainEvents();
    StartedImTask<void> reset(client->resetAndLogin(session(QStringLiteral("alice"))));
    finishAdvancing(reset, 500ms);
    finishAdvancing(first, 500ms);

    // The overtaken attempt ends quietly instead of failing, unlike a stale load, which is
    // refused.
    EXPECT_FALSE(first.outcome->error);
    EXPECT_FALSE(reset.outcome->error);
    // The first attempt's connecting, then the reset's login (client, SDK callbacks, client); the stopped attempt
    // adds no state of its own.
    EXPECT_EQ(states,
        QList<State>({ State::Connecting, State::Connecting, State::Connecting, State::Connected, State::Connected }));
    EXPECT_EQ(await(client->getLoginStatus()), ImSdkLoginStatus::LoggedIn);
}

TEST_F(TencentImChatClientLifecycleTest, ResetBoundsAHangingLogoutAndPassesOnAHangingUnInit)
{
    logIn();
    // A dropped call never answers, so only the client's own time limits can end the wait.
    localSdk->script().set(QStringLiteral("logout"), { .drop = true, .times = 1 });
    localSdk->script().set(QStringLiteral("unInitSdk"), { .drop = true, .times = 1 });
    StartedImTask<void> reset(client->resetAndLogin(session(QStringLiteral("alice"))));

    testsupport::drainEvents();
    // One millisecond short of the 3 s allowed for the logout. Events are run before each move of
    // the clock so that the wait is already in place when time passes.
    clock.advance(2999ms);
    testsupport::drainEvents();
    EXPECT_FALSE(reset.done());
    clock.advance(1ms); // the logout gives up; the un-initialisation now has 5 s
    testsupport::drainEvents();
    clock.advance(4999ms);
    testsupport::drainEvents();
    EXPECT_FALSE(reset.done());
    clock.advance(1ms);
    testsupport::drainEvents();

    ASSERT_TRUE(reset.done());
    // The two limits differ in effect: the logout's timeout is swallowed and the reset goes on,
    // while the un-initialisation's timeout ends the reset and reaches the caller.
    EXPECT_THROW(std::rethrow_exception(reset.outcome->error), TimeoutError);
    // The client forgot the SDK: nothing is logged in and no login was attempted.
    EXPECT_EQ(await(client->getLoginStatus()), ImSdkLoginStatus::LoggedOut);
    // The one login is the one from the start of the test.
    EXPECT_EQ(sdk->count(QStringLiteral("login:alice")), 1);
}

TEST_F(TencentImChatClientLifecycleTest, LogoutWithNobodyLoggedInEmitsNothing)
{
    // Without a login there is nothing to end, so the call succeeds without touching the SDK.
    await(client->logout());
    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(sdk->calls.isEmpty());

    logIn();
    await(client->logout());
    EXPECT_EQ(states.last(), State::Disconnected);
    // After a logout the client refuses the load as not connected; it can log in again, unlike
    // after a disposal, which has its own message.
    EXPECT_EQ(failure(client->loadMessages(kLifecycleBobKey)).message(), QStringLiteral("聊天服务尚未连接"));
}

TEST_F(TencentImChatClientLifecycleTest, AfterDisposeNothingIsEmittedAndEveryOperationIsRefused)
{
    logIn();
    bobSends(QStringLiteral("before"));
    // Shows that events do arrive before the disposal, so the empty lists further down mean
    // something.
    ASSERT_EQ(eventsOf<ImMessageReceived>().size(), 1);
    await(client->dispose());
    // Only the last five calls are compared, which skips those of the login. The listeners go
    // first, while the SDK is still initialised, and un-initialising comes last.
    EXPECT_EQ(sdk->calls.mid(sdk->calls.size() - 5),
        QStringList(
            { "removeGroupListener", "removeMessageListener", "removeConversationListener", "logout", "unInitSdk" }));
    // Cleared so that the checks at the end cover only what happens after the disposal.
    states.clear();
    events.clear();
    sdk->calls.clear();

    // A callback the SDK still delivers is dropped.
    sdk->connectionListener->onKickedOffline();
    sdk->groupListener->onQuitFromGroup(QStringLiteral("@TGS#1"));

    // The status query still answers after disposal instead of being refused.
    EXPECT_EQ(await(client->getLoginStatus()), ImSdkLoginStatus::LoggedOut);
    EXPECT_EQ(
        failure(client->initialize(session(QStringLiteral("alice")))).message(), QStringLiteral("聊天服务已经释放"));
    EXPECT_EQ(failure(client->loadConversations()).message(), QStringLiteral("聊天服务已经释放"));
    // The throw comes straight from the call, not through a task, so it is checked without
    // awaiting.
    EXPECT_THROW((void)client->openPresenceTransport(), ImClientException);
    await(client->logout());
    // A second disposal, like the logout before it, is accepted and does nothing, as the empty
    // call list below confirms.
    await(client->dispose());

    EXPECT_TRUE(states.isEmpty());
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(sdk->calls.isEmpty());
}

TEST_F(TencentImChatClientLifecycleTest, ReauthenticateOnlyLogsInForTheSameUserAndApp)
{
    logIn();
    sdk->calls.clear();
    states.clear();
    await(client->reauthenticate(session(QStringLiteral("alice"))));
    EXPECT_EQ(sdk->calls, QStringList({ "login:alice" }));
    EXPECT_EQ(states, QList<State>({ State::Connecting, State::Connecting, State::Connected, State::Connected }));

    localSdk->script().set(QStringLiteral("login"), { .code = 70001, .times = 1 });
    // The same SDK code as a failed first login would give, but worded as a failed refresh.
    EXPECT_EQ(failure(client->reauthenticate(session(QStringLiteral("alice")))).message(),
        QStringLiteral("刷新聊天登录状态失败（错误码：70001）"));

    // Another user goes through the full login, which logs the first one out.
    sdk->calls.clear();
    await(client->reauthenticate(session(QStringLiteral("bob"))));
    // The logout shows that the client still treats Alice as logged in after her refresh failed.
    EXPECT_EQ(sdk->calls, QStringList({ "logout", "login:bob" }));
}

TEST_F(TencentImChatClientLifecycleTest, AClientDestroyedWithoutDisposeLeavesNoListenerBehind)
{
    logIn();
    // Destroys the client without awaiting dispose(), so the cleanup has to come from the
    // destruction itself.
    client.reset();
    testsupport::drainEvents();
    // The same order as in a disposal but without the logout: the listeners are removed, then the
    // SDK is un-initialised.
    EXPECT_EQ(sdk->calls.mid(sdk->calls.size() - 4),
        QStringList({ "removeGroupListener", "removeMessageListener", "removeConversationListener", "unInitSdk" }));
    bobSends(QStringLiteral("nobody listens"));
    testsupport::drainEvents();
    // The message sent after the destruction finds no listener, so nothing reaches the test's
    // event list.
    EXPECT_TRUE(events.isEmpty());
}
