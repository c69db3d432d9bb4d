/*
 * Tests signing in through WeChat on the login page, from the tap on the tile to the phone binding
 * page. A scripted SDK takes the place of WeChat and a fake server answers the session request, so
 * a test can stop the attempt in either of its two phases, authorizing and exchanging. The
 * difference between them is the main subject: an authorization may be cancelled or overtaken,
 * while an exchange with the server runs to its end. The phase, the notice, the recorded requests
 * and the pushed routes show what became of an attempt.
 */
#include "auth_page_fixture.h"

#include "components/auth/auth_primary_button.h"
#include "components/auth/social_login_options.h"
#include "components/auth/social_login_tile.h"
#include "components/common/nuvo_toast_message.h"
#include "pages/auth/login_page.h"
#include "services/auth/application_lifecycle.h"
#include "services/auth/third_party_auth_providers.h"
#include "services/auth/third_party_auth_sdks.h"
#include "services/auth/third_party_auth_service.h"
#include "services/auth/unavailable_auth_sdks.h"
#include "support/client_error_expect.h"
#include "viewmodels/auth/provider_phone_binding_args.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

// An installed WeChat that answers only when the test says so.
class ScriptedWechat final : public WechatAuthSdk {
public:
    QCoro::Task<bool> registerApp(QString) override { co_return true; }
    QCoro::Task<bool> isInstalled() override { co_return true; }
    // Keeps the state of the request and reports it as sent, but gives no answer. The attempt
    // stays open until answer() is called.
    QCoro::Task<bool> sendAuthRequest(QString, QString state) override
    {
        states.append(state);
        co_return true;
    }
    // Echoes the state of the latest request, as the reply to that request would. A request must
    // have been sent before, since last() needs a list that is not empty.
    void answer(const QString &code) { Q_EMIT responded(WechatAuthResponse { true, 0, states.last(), code }); }

    QStringList states;
};

using Phase = LoginPage::ProviderPhase;

class LoginOutsideSignInTest : public ::testing::Test {
protected:
    // The page is declared last and so destroyed first, while the service, the SDK and the fixture
    // it works with still exist.
    AuthPageFixture f;
    std::shared_ptr<ScriptedWechat> wechat = std::make_shared<ScriptedWechat>();
    std::shared_ptr<ThirdPartyAuthService> service;
    std::unique_ptr<LoginPage> page;

    // The overrides go in before the view model is built from the fixture's context, so the page
    // finds this service and this list of providers from the start.
    LoginOutsideSignInTest()
    {
        // Only WeChat gets an SDK that works; the other two are the unavailable ones. The
        // capabilities below offer weixin alone, so the page shows a single tile.
        service = std::make_shared<ThirdPartyAuthService>(ThirdPartyAuthConfig { QStringLiteral("wx0123456789abcdef"), {} },
            ThirdPartyAuthSdks { wechat, std::make_shared<UnavailableDouyinAuthSdk>(),
                std::make_shared<UnavailableAppleIdSignIn>() },
            f.clock, std::make_shared<ApplicationLifecycle>());
        ThirdPartyAuthCapabilities capabilities;
        capabilities.loginProviders = { QStringLiteral("weixin") };
        f.useOverrides({ thirdPartyAuthCapabilitiesProvider.overrideWithValue(capabilities),
            thirdPartyAuthServiceProvider.overrideWithValue(service) });
        page = std::make_unique<LoginPage>(std::make_unique<LoginViewModel>(f.context()));
        // The agreement is ticked for all tests here, as the sign-in attempts need it. One test
        // takes it back to see what that cancels.
        page->setAgreement(true);
    }

    // Taps the WeChat tile and waits until WeChat holds the request.
    void startWechat()
    {
        ASSERT_NE(page->socialOptions(), nullptr);
        SocialLoginTile *tile = page->socialOptions()->tile(QStringLiteral("weixin"));
        ASSERT_NE(tile, nullptr);
        tile->click();
        AuthPageFixture::waitFor([&] { return !wechat->states.isEmpty(); });
        ASSERT_EQ(page->providerPhase(), Phase::authorizing);
    }

    void answerSessionsWith(const Json &data, int delayMs)
    {
        // Both API versions are answered, so the tests do not depend on which one the page calls.
        // The delay keeps the exchange open long enough to be observed.
        for (const QString &version : { QStringLiteral("/api/v1"), QStringLiteral("/api/v2") })
            f.server().onPrefix(QStringLiteral("*"), version + QStringLiteral("/auth/sessions"),
                [data, delayMs](const testsupport::RecordedRequest &) {
                    return testsupport::FakeResponse::envelope(data).withDelay(delayMs);
                });
    }
};

TEST_F(LoginOutsideSignInTest, ABindingAnswerRunsThroughThePhasesAndOpensThePhoneBinding)
{
    answerSessionsWith(Json { { "authentication_status", "phone_binding_required" }, { "state_token", "st-1" }, { "provider", "weixin" },
                           { "state_expires_at", "2030-01-01T00:00:00Z" } },
        30);
    EXPECT_EQ(page->socialOptions()->providers(), QStringList { QStringLiteral("weixin") });
    EXPECT_EQ(page->socialOptions()->tile(QStringLiteral("weixin"))->accessibleName(), QStringLiteral("微信登录"));
    startWechat();
    // The tile of the running sign-in is disabled, and the page waits under the authorizing notice.
    EXPECT_FALSE(page->socialOptions()->tile(QStringLiteral("weixin"))->isEnabled());
    // The notice is checked while the attempt is open. It must be gone again once the binding page
    // has been pushed.
    ASSERT_NE(page->authorizingNotice(), nullptr);
    EXPECT_EQ(page->authorizingNotice()->message(), QStringLiteral("正在授权…"));
    EXPECT_EQ(page->authorizingNotice()->duration(), 120s);

    wechat->answer(QStringLiteral("code-1"));
    AuthPageFixture::waitFor([&] { return page->providerPhase() == Phase::exchanging; });
    // An exchange with the server is not abandoned, so a new action cannot start meanwhile.
    AuthPageFixture::resetToast(page.get());
    // A password sign-in is tried in the middle of the exchange and must not start.
    page->loginButton()->click();
    EXPECT_FALSE(page->submitting());

    // The push is the last visible step of the exchange, so the phase and the pending provider
    // must be cleared by then.
    AuthPageFixture::waitFor([&] { return !f.navigator.routes->pushes.empty(); });
    EXPECT_EQ(page->providerPhase(), std::nullopt);
    EXPECT_EQ(page->pendingProvider(), std::nullopt);
    testsupport::drainEvents();
    EXPECT_EQ(page->authorizingNotice(), nullptr);
    const Json body = f.server().requests().front().json.value();
    EXPECT_EQ(body.at("provider"), "weixin");
    // The credential is a JSON text inside the JSON body. It is compared as a string, so the order
    // of its keys counts as well.
    EXPECT_EQ(body.at("provider_credential"), R"({"platform":"windows","authorization_code":"code-1"})");
    const auto push = f.navigator.routes->pushes.front();
    EXPECT_EQ(push->location, QStringLiteral("/provider-phone-binding"));
    const auto args = push->extra.value<ProviderPhoneBindingArgs>();
    EXPECT_EQ(args.stateToken, QStringLiteral("st-1"));
    EXPECT_EQ(args.stateExpiresAt, Instant::parseIso(QStringLiteral("2030-01-01T00:00:00Z")));
}

TEST_F(LoginOutsideSignInTest, UntickingCancelsAnAuthorizationButNotAnExchange)
{
    startWechat();
    // Unticking takes effect at once: phase, service and notice are checked without any waiting.
    page->setAgreement(false);
    EXPECT_EQ(page->providerPhase(), std::nullopt);
    EXPECT_FALSE(service->isBusy());
    EXPECT_EQ(page->authorizingNotice(), nullptr);
    // A late WeChat answer of the cancelled attempt reaches nobody.
    wechat->answer(QStringLiteral("late"));
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.server().requests().isEmpty());

    answerSessionsWith(Json { { "authentication_status", "phone_binding_required" }, { "state_token", "st-2" }, { "provider", "weixin" } }, 40);
    page->setAgreement(true);
    startWechat();
    wechat->answer(QStringLiteral("code-2"));
    AuthPageFixture::waitFor([&] { return page->providerPhase() == Phase::exchanging; });
    page->setAgreement(false);
    EXPECT_EQ(page->providerPhase(), Phase::exchanging);
    AuthPageFixture::waitFor([&] { return !page->providerPhase(); });
    // One request in total: the second attempt's. The late answer to the cancelled one added none.
    EXPECT_EQ(f.requests(QStringLiteral("/auth/sessions")), 1);
    // The answer arrived after the box was unticked: no binding page.
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.navigator.routes->pushes.empty());
}

TEST_F(LoginOutsideSignInTest, ReturningWithoutAnAnswerLetsAnotherActionOvertakeTheAuthorization)
{
    startWechat();
    // While WeChat holds the request, other actions on the page are ignored, so the link pushes
    // nothing.
    page->registerLink()->click();
    EXPECT_TRUE(f.navigator.routes->pushes.empty());

    // Stands for the user coming back to the application without having answered. The phase is not
    // over yet, but the attempt may now be replaced.
    page->onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(page->authorizationReturned());
    EXPECT_EQ(page->authorizingNotice(), nullptr);
    // The tile may be tapped again once the user came back.
    EXPECT_TRUE(page->socialOptions()->tile(QStringLiteral("weixin"))->isEnabled());
    // The same tap now goes through and ends the open attempt, both on the page and in the
    // service.
    page->registerLink()->click();
    testsupport::drainEvents();
    EXPECT_EQ(f.navigator.routes->locations(), QStringList { QStringLiteral("/register") });
    EXPECT_EQ(page->providerPhase(), std::nullopt);
    EXPECT_FALSE(service->isBusy());
}

TEST_F(LoginOutsideSignInTest, ARefusedAuthorizationIsShownWithTheFeedbackEntry)
{
    // A second attempt while the service still runs one is refused by the service.
    (void)service->startLoginAuthorization(QStringLiteral("weixin"));
    page->socialOptions()->tile(QStringLiteral("weixin"))->click();
    AuthPageFixture::waitFor([&] { return !page->providerPhase(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("授权正在进行，请稍候"));
    // The page is never shown in this test, so visibility is asked relative to the page.
    EXPECT_TRUE(page->feedbackLink()->isVisibleTo(page.get()));
}

TEST(SocialLoginTileTest, OnlyTheThreeProvidersHaveAPicture)
{
    EXPECT_EQ(SocialLoginTile::assetPath(QStringLiteral("weixin")), QStringLiteral("assets/images/optimized/figma/wechat.webp"));
    // Loads the picture from the Qt resources, which proves that the file is built in and not
    // merely named.
    EXPECT_FALSE(QPixmap(QStringLiteral(":/") + SocialLoginTile::assetPath(QStringLiteral("douyin"))).isNull());
    // An unknown provider is refused as an invalid argument, not given an empty path.
    EXPECT_EQ(testsupport::refusedArgumentOf([] { (void)SocialLoginTile::assetPath(QStringLiteral("qq")); }),
        QStringLiteral("Invalid argument (provider): 不支持的登录方式"));
    SocialLoginOptions options;
    // The options are more lenient than the tile: the unknown provider is left out without an
    // error, and the rest appear in a fixed order, apple before douyin, whatever order was given.
    options.setProviders({ QStringLiteral("douyin"), QStringLiteral("qq"), QStringLiteral("apple") }, std::nullopt);
    EXPECT_EQ(options.providers(), (QStringList { QStringLiteral("apple"), QStringLiteral("douyin") }));
}

} // namespace
