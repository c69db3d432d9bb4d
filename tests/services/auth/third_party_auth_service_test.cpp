/*
 * Checks how third-party sign-in and account binding start, finish, fail and time out, with
 * scripted SDKs in place of the real ones. A test starts an attempt, waits until the fake WeChat
 * has recorded the request, then sends an answer, moves the fake clock or signals a lifecycle
 * change, and reads the credential or the failure text. Most steps are asynchronous, so the tests
 * wait for a recorded request before answering it and drain events before checking that nothing
 * happened. The last test stands apart and covers how Apple sign-in failures are coded into errors
 * and read back.
 */
#include "platform/channels/platform_channel_error.h"
#include "providers/provider_container.h"
#include "services/auth/application_lifecycle.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/auth/third_party_auth_sdks.h"
#include "services/auth/third_party_auth_service.h"
#include "services/auth/unavailable_auth_sdks.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "utils/client_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A WeChat that is installed, takes every request and answers only when the test says so.
class ScriptedWechat final : public WechatAuthSdk {
public:
    // Takes its results from registerAnswers in order and succeeds once that list is empty, so a
    // test scripts only the failures it needs.
    QCoro::Task<bool> registerApp(QString appId) override
    {
        registeredIds.append(appId);
        co_return registerAnswers.isEmpty() ? true : registerAnswers.takeFirst();
    }
    QCoro::Task<bool> isInstalled() override { co_return true; }
    QCoro::Task<bool> sendAuthRequest(QString scope, QString state) override
    {
        scopes.append(scope);
        states.append(state);
        // True only says that the request was taken. The sign-in stays open until the test calls
        // answer().
        co_return true;
    }

    // The state is passed in rather than taken from the last request, which lets a test send stale
    // or late answers as well as the matching one.
    void answer(const QString &state, const QString &code, int errorCode = 0)
    {
        Q_EMIT responded(WechatAuthResponse { true, errorCode, state, code });
    }

    QStringList registeredIds;
    QList<bool> registerAnswers;
    QStringList scopes;
    QStringList states;
};

// A Douyin SDK that registers and then refuses every request on the platform side.
class RefusingDouyin final : public DouyinAuthSdk {
public:
    QCoro::Task<void> registerApp(QString) override { co_return; }
    QCoro::Task<void> sendAuthRequest(QString, QString) override
    {
        throw PlatformChannelError(
            PlatformChannelError::Kind::platform, QStringLiteral("refused"), QStringLiteral("x"));
        // Never reached, but it makes the function a coroutine. The exception is therefore kept in
        // the task and appears when the task is awaited, not at the call.
        co_return;
    }
};

class ThirdPartyAuthServiceTest : public ::testing::Test {
protected:
    // The clock, the SDK and the lifecycle are declared before the service because it is built
    // from them, and members are initialised in the order of declaration.
    FakeClock clock;
    std::shared_ptr<ScriptedWechat> wechat = std::make_shared<ScriptedWechat>();
    std::shared_ptr<ApplicationLifecycle> lifecycle = std::make_shared<ApplicationLifecycle>();
    // The spaces around the WeChat id are deliberate: a test below expects the id to be registered
    // without them. The Douyin key is empty in this fixture.
    ThirdPartyAuthService service { ThirdPartyAuthConfig { QStringLiteral(" wx0123456789abcdef "), QString() },
        ThirdPartyAuthSdks { wechat, std::make_shared<UnavailableDouyinAuthSdk>(),
            std::make_shared<UnavailableAppleIdSignIn>() },
        clock, lifecycle };

    // Starts a sign-in and waits until WeChat has the request.
    ThirdPartyAuthorization start()
    {
        // Counted before the start, so that a request left by an earlier attempt cannot end the
        // wait. With one request already recorded, the wait ends at the second.
        const qsizetype sent = wechat->states.size();
        ThirdPartyAuthorization authorization = service.startLoginAuthorization(QStringLiteral("weixin"));
        runUntil([&] { return wechat->states.size() > sent; });
        return authorization;
    }
};

// Uses a container without overrides, so the capabilities and the service are the ones the
// providers give by default.
TEST(ThirdPartyAuthDesktopTest, NoProviderIsOfferedOrReachable)
{
    ProviderContainer container;
    const ThirdPartyAuthCapabilities capabilities = container.read(thirdPartyAuthCapabilitiesProvider);
    EXPECT_FALSE(capabilities.hasAny());
    EXPECT_FALSE(capabilities.supports(QStringLiteral("apple")));
    EXPECT_FALSE(capabilities.canManageAccountBinding(QStringLiteral("weixin")));
    EXPECT_TRUE(capabilities.providerRowsShown);
    EXPECT_TRUE(runTask(container.future(thirdPartyLoginAvailabilityProvider)).isEmpty());

    const auto service = container.read(thirdPartyAuthServiceProvider);
    // The refusal comes from the call itself, before there is a credential to wait for, and the
    // text is the same for all four names.
    for (const char *provider : { "apple", "weixin", "douyin", "qq" }) {
        SCOPED_TRACE(provider);
        try {
            (void)service->startLoginAuthorization(QString::fromLatin1(provider));
            ADD_FAILURE() << "expected a refusal";
        } catch (const ClientError &error) {
            EXPECT_TRUE(error.is(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State));
            EXPECT_EQ(error.message(), QStringLiteral("该登录方式尚未完成配置"));
        }
    }
    // authorize() gives a task, so both the call and the run stand inside the try: the refusal
    // counts wherever it is thrown.
    try {
        (void)runTask(service->authorize(QStringLiteral("weixin")));
        ADD_FAILURE() << "expected a refusal";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State));
        EXPECT_EQ(error.message(), QStringLiteral("该登录方式尚未完成配置"));
    }
    EXPECT_FALSE(runTask(service->isAppInstalled(QStringLiteral("weixin"))));
}

// Follows one sign-in from request to credential, with an answer that carries a foreign state in
// between.
TEST_F(ThirdPartyAuthServiceTest, OnlyTheAnswerWithItsOwnStateCounts)
{
    const ThirdPartyAuthorization authorization = start();
    EXPECT_EQ(wechat->scopes.last(), QStringLiteral("snsapi_userinfo"));
    const QString state = wechat->states.last();
    // The state must be 22 characters long and free of the Base64 characters that would need
    // escaping in a URL.
    EXPECT_EQ(state.size(), 22);
    EXPECT_FALSE(state.contains(u'=') || state.contains(u'+') || state.contains(u'/'));

    wechat->answer(QStringLiteral("stale-state"), QStringLiteral("old-code"));
    // Gives the stale answer its chance to be handled. Without this, the two checks below could
    // pass merely because nothing had run yet.
    drainEvents();
    EXPECT_FALSE(authorization.credential.isFinished());
    EXPECT_TRUE(service.isBusy());

    wechat->answer(state, QStringLiteral("code-1"));
    const ThirdPartyCredential credential = runTask(authorization.credential.wait());
    EXPECT_EQ(credential.provider, QStringLiteral("weixin"));
    // Compared as a whole string, so the order of the keys counts as well as their values.
    EXPECT_EQ(credential.encode(), QStringLiteral(R"({"platform":"windows","authorization_code":"code-1"})"));
    EXPECT_FALSE(service.isBusy());
    // One entry without the surrounding spaces: the id was trimmed and registered once.
    EXPECT_EQ(wechat->registeredIds, QStringList { QStringLiteral("wx0123456789abcdef") });
}

TEST_F(ThirdPartyAuthServiceTest, ARunningAttemptRefusesASecondAndCancelFreesAtOnce)
{
    const ThirdPartyAuthorization first = start();
    try {
        (void)service.startLoginAuthorization(QStringLiteral("weixin"));
        ADD_FAILURE() << "expected a refusal";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State));
        EXPECT_EQ(error.message(), QStringLiteral("授权正在进行，请稍候"));
    }
    first.cancel();
    // Follows cancel() with no turn of the event loop in between, which is what shows that the
    // service is free at once.
    const ThirdPartyAuthorization second = service.startLoginAuthorization(QStringLiteral("weixin"));
    EXPECT_EQ(clientFailureOf(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State, first.credential.wait()),
        QStringLiteral("本次授权已结束"));
    // A late answer to the cancelled attempt settles nothing.
    wechat->answer(wechat->states.first(), QStringLiteral("late"));
    // The second request may not have reached WeChat yet. Until it has, states.last() could still
    // be the state of the cancelled attempt.
    runUntil([&] { return wechat->states.size() == 2; });
    wechat->answer(wechat->states.last(), QStringLiteral("code-2"));
    EXPECT_EQ(runTask(second.credential.wait()).fields.last().second, QStringLiteral("code-2"));
}

TEST_F(ThirdPartyAuthServiceTest, AFailedRegistrationIsRetriedAndASuccessfulOneKept)
{
    // Only the first registration fails; the list is empty afterwards and later ones succeed.
    wechat->registerAnswers = { false };
    const ThirdPartyAuthorization refused = service.startLoginAuthorization(QStringLiteral("weixin"));
    EXPECT_EQ(clientFailureOf(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State, refused.credential.wait()),
        QStringLiteral("登录服务暂不可用，请稍后重试"));
    EXPECT_FALSE(service.isBusy());

    for (int round = 0; round < 2; ++round) {
        const ThirdPartyAuthorization authorization = start();
        wechat->answer(wechat->states.last(), QStringLiteral("c"));
        (void)runTask(authorization.credential.wait());
    }
    // The refused attempt registered once, the first round registered again and the second round
    // reused that registration: 1 + 1 + 0 = 2.
    EXPECT_EQ(wechat->registeredIds.size(), 2);
}

TEST_F(ThirdPartyAuthServiceTest, TimeOutsAndReturnsToTheApp)
{
    // A sign-in does not watch the lifecycle: coming back without an answer keeps it waiting until its time-out.
    const ThirdPartyAuthorization signIn = start();
    // Hidden and then active is a full leave and return, the same sequence that ends a binding
    // further down.
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationHidden);
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationActive);
    clock.advance(std::chrono::seconds(5));
    drainEvents();
    EXPECT_FALSE(signIn.credential.isFinished());
    // Brings the total to 5 + 115 = 120 seconds, by which the sign-in must have timed out.
    clock.advance(std::chrono::seconds(115));
    EXPECT_EQ(clientFailureOf(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State, signIn.credential.wait()),
        QStringLiteral("授权已超时，请重试"));

    // A binding ends one second after the return; losing focus alone is not leaving.
    auto binding = service.authorize(QStringLiteral("weixin"));
    // The sign-in above sent the first request, so the binding's own request is the second.
    runUntil([&] { return wechat->states.size() == 2; });
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationInactive);
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationActive);
    // Two seconds is longer than the one second a binding is given after a return, so it would
    // have ended here if losing focus counted as leaving.
    clock.advance(std::chrono::seconds(2));
    drainEvents();
    EXPECT_TRUE(service.isBusy());
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationHidden);
    Q_EMIT lifecycle->stateChanged(Qt::ApplicationActive);
    // Exactly the grace period: the binding has to end at 1000 ms, not only after it.
    clock.advance(std::chrono::milliseconds(1000));
    try {
        (void)runTask(std::move(binding));
        ADD_FAILURE() << "expected a failure";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State));
        EXPECT_EQ(error.message(), QStringLiteral("未完成授权，请重新登录"));
    }
}

TEST_F(ThirdPartyAuthServiceTest, DouyinRefusalsOnThePlatformSideReadAsTheirOwnTexts)
{
    // Both cases fail with the same domain and kind, so the message is what tells a missing SDK
    // from a request that was refused.
    const struct {
        const char *name;
        std::shared_ptr<DouyinAuthSdk> douyin;
        QString message;
    } cases[] = {
        { "no SDK on this platform", std::make_shared<UnavailableDouyinAuthSdk>(),
            QStringLiteral("登录服务暂不可用，请稍后重试") },
        { "the request refused", std::make_shared<RefusingDouyin>(), QStringLiteral("抖音授权失败，请稍后重试") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The SDKs are handed over at construction, so each case builds its own service. Here the
        // Douyin key is set and the WeChat id is empty, the reverse of the fixture.
        ThirdPartyAuthService douyinService { ThirdPartyAuthConfig { QString(), QStringLiteral("dykey") },
            ThirdPartyAuthSdks { wechat, c.douyin, std::make_shared<UnavailableAppleIdSignIn>() }, clock, lifecycle };
        EXPECT_EQ(clientFailureOf(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State,
                      douyinService.startLoginAuthorization(QStringLiteral("douyin")).credential.wait()),
            c.message);
    }
}

} // namespace

// The failures of an Apple ID request are ThirdPartyAuth errors told apart by their code; the domain's user-facing
// errors (code 0) and another domain's codes are no Apple failure.
TEST(AppleSignInFailureTest, EachFailureIsReadBackAndNoOtherErrorIsOne)
{
    for (const AppleSignInFailure failure : { AppleSignInFailure::cancelled, AppleSignInFailure::authorization,
             AppleSignInFailure::notSupported, AppleSignInFailure::credentials }) {
        SCOPED_TRACE(int(failure));
        const ClientError error = appleSignInError(failure, QStringLiteral("apple failed"));
        EXPECT_EQ(appleSignInFailureOf(error), failure);
        // These errors carry a code for the caller to act on, so their text must not be marked as
        // meant for the user.
        EXPECT_FALSE(error.isUserFacing());
    }
    EXPECT_EQ(
        appleSignInFailureOf(ClientError::thirdPartyAuth(QStringLiteral("抖音授权失败，请稍后重试"))), std::nullopt);
    // Code 1 in another domain must not match, which shows that the domain is checked along with
    // the code.
    EXPECT_EQ(appleSignInFailureOf(ClientError::authState(QStringLiteral("x")).withCode(1)), std::nullopt);
    // Right domain, but 9 is not the code of a known failure, so the result is empty rather than
    // an invalid enum value.
    EXPECT_EQ(appleSignInFailureOf(
                  ClientError(ClientError::Domain::ThirdPartyAuth, ClientError::Kind::State, QStringLiteral("x"), false)
                      .withCode(9)),
        std::nullopt);
}
