/*
 * Drives the sign-in page through its widgets and checks what comes out: the toast, the requests
 * recorded by a loopback server, the routes given to a scripted navigator and the session store. A
 * typical test prepares a server answer, sets the agreement, fills the fields, clicks, and then
 * runs the event loop until the page is idle, because network steps finish asynchronously. The
 * countdown follows a clock that the test advances by hand. The last tests put a legal runtime
 * into the container, which requires rebuilding the page after the swap and destroying it before
 * the runtime goes.
 */
#include "login_test_fixture.h"

#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/legal/privacy_consent_content.h"
#include "models/legal/remote_legal_fixture.h"
#include "pages/auth/login_page.h"
#include "pages/legal/remote_legal_update_page.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/remote_legal_state.h"
#include "utils/json_read.h"
#include "viewmodels/auth/password_setup_args.h"
#include "viewmodels/mine/help_feedback_args.h"

#include <QAbstractButton>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

class LoginPageTest : public LoginScreenTest<LoginPage> {
protected:
    // An alias of the base's pointer, not a second owner. A test that resets or replaces the page
    // through it also changes the screen that fill() types into.
    std::unique_ptr<LoginPage> &page = screen;
};

// Runs the shared refusal table on one page, so the cases also show that a refusal leaves the page
// usable for the next attempt. The request and route checks stand after the loop and therefore
// cover all the cases together.
TEST_F(LoginPageTest, RefusesBeforeAnyRequestWithTheFirstFailingCheck)
{
    for (const LoginRefusal &c : loginRefusals()) {
        SCOPED_TRACE(c.name);
        page->setAgreement(c.agreed);
        fill(c.phone, c.credential, c.sms);
        // Neighbouring cases expect the same message, so without this reset a toast left by the
        // previous case could pass for the current one.
        AuthPageFixture::resetToast(page.get());
        switch (c.action) {
        case LoginAction::submit:
            page->loginButton()->click();
            break;
        case LoginAction::sendSms:
            page->smsButton()->click();
            break;
        case LoginAction::findPassword:
            page->forgotPasswordLink()->click();
            break;
        }
        testsupport::drainEvents();
        EXPECT_EQ(AuthPageFixture::toast(), c.message);
        // Neither busy flag may stay set after a refusal, or the next case would meet a page that
        // still counts as working.
        EXPECT_FALSE(page->submitting());
        EXPECT_FALSE(page->sendingSms());
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
    EXPECT_TRUE(f.navigator.routes->pushes.empty());
    // Registration needs no agreement.
    page->setAgreement(false);
    page->registerLink()->click();
    testsupport::drainEvents();
    EXPECT_EQ(f.navigator.routes->locations(), QStringList { QStringLiteral("/register") });
}

// The second click arrives while the first sign-in is still running and must not produce another
// request. The leading space in the credential shows that the password is not trimmed on its way
// to the server.
TEST_F(LoginPageTest, ATapSignsInOnceWithTheTypedCredentialAndTheSessionIsAccepted)
{
    f.answer(QStringLiteral("/auth/sessions"), authtest::sessionData(QStringLiteral("acc-9")));
    page->setAgreement(true);
    fill(kPhone, QStringLiteral(" Secret123"), false);
    page->loginButton()->click();
    page->loginButton()->click();
    EXPECT_TRUE(page->submitting());
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    // An assertion that stops the test, because front() below needs at least one recorded request.
    ASSERT_EQ(f.requests(QStringLiteral("/auth/sessions")), 1);
    const Json body = f.server().requests().front().json.value();
    EXPECT_EQ(body.at("phone"), "13800138000");
    // The password is sent as typed.
    EXPECT_EQ(body.at("password"), " Secret123");
    EXPECT_EQ(f.store()->state().accessToken, QStringLiteral("acc-9"));
    EXPECT_TRUE(f.navigator.routes->pushes.empty());
}

// Follows the label through a whole countdown: 60 when the request has succeeded, 59 after one
// second, 1 after 58 more, and the original text after the last second. The button is already
// disabled while the request is in flight, before the countdown has a value.
TEST_F(LoginPageTest, TheCodeButtonCountsDownOnTheClockAfterTheServerTookTheRequest)
{
    f.answer(QStringLiteral("/auth/sms-codes"), Json());
    page->setAgreement(true);
    fill(kPhone, QString(), true);
    page->smsButton()->click();
    EXPECT_FALSE(page->smsButton()->isEnabled());
    AuthPageFixture::waitFor([&] { return page->smsCountdown() == 60; });
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("60s"));
    EXPECT_FALSE(page->smsButton()->isEnabled());
    EXPECT_EQ(f.server().requests().size(), 1);
    EXPECT_EQ(f.server().requests().front().json.value().at("scene"), "sign_in");

    f.clock.advance(1s);
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("59s"));
    // Switching the mode leaves the countdown alone.
    page->modeToggle()->click();
    page->modeToggle()->click();
    f.clock.advance(58s);
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("1s"));
    // A click during the last second must be ignored. The request count at the end of the test,
    // taken after the loop has settled, would show a second request if it were not.
    page->smsButton()->click();
    f.clock.advance(1s);
    EXPECT_EQ(page->smsButton()->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->smsButton()->isEnabled());
    testsupport::runUntilSettled();
    EXPECT_EQ(f.server().requests().size(), 1);
}

// A refused request shows the server's own message and starts no countdown, so the user can ask
// again without waiting.
TEST_F(LoginPageTest, ARefusedCodeRequestLeavesTheButtonReady)
{
    f.refuse(QStringLiteral("/auth/sms-codes"), Json { { "code", 42900 }, { "message", "发送过于频繁" } });
    page->setAgreement(true);
    fill(kPhone, QString(), true);
    page->smsButton()->click();
    AuthPageFixture::waitFor([&] { return !page->sendingSms(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("发送过于频繁"));
    EXPECT_EQ(page->smsCountdown(), 0);
    EXPECT_TRUE(page->smsButton()->isEnabled());
}

// For this code the page shows its own wording instead of the server's message "x" and reveals the
// feedback link. The reply travels with HTTP status 200, so the summary lists the business code
// and the HTTP status separately.
TEST_F(LoginPageTest, Code40004AsksForFeedbackAndSummarisesTheFailure)
{
    // A trace id of 81 characters is not copied into the summary, which reports it as not
    // provided. The short id "t-1" in the feedback test below is kept.
    const QString longTrace(81, QLatin1Char('a'));
    f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/auth/sessions"),
        [longTrace](const testsupport::RecordedRequest &) {
            return testsupport::FakeResponse::json(
                200, Json { { "code", 40004 }, { "message", "x" }, { "trace_id", longTrace.toStdString() } });
        });
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("Secret123"), false);
    // isVisibleTo() asks whether the link would appear if the page were shown, so the check works
    // although this test does not show the page. isVisible() would be false here in either case.
    EXPECT_FALSE(page->feedbackLink()->isVisibleTo(page.get()));
    page->loginButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("登录暂时无法完成，请稍后重试或反馈问题"));
    EXPECT_TRUE(page->feedbackLink()->isVisibleTo(page.get()));
    ASSERT_TRUE(page->lastFailureSummary());
    EXPECT_EQ(*page->lastFailureSummary(),
        QStringLiteral("登录失败阶段：登录请求\n业务码：40004\nHTTP 状态：200\ntrace_id：未提供"));
    // The typed phone and password survive.
    EXPECT_EQ(page->phoneField()->text(), kPhone);
    EXPECT_EQ(page->credentialField()->text(), QStringLiteral("Secret123"));
}

// The reply is delayed so that the agreement is withdrawn while the request is still under way.
// The failure that then arrives must bring up neither a toast nor the feedback link.
TEST_F(LoginPageTest, AFailureAfterTheBoxWasUntickedIsNotShown)
{
    f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/auth/sessions"), [](const testsupport::RecordedRequest &) {
        return testsupport::FakeResponse::json(200, Json { { "code", 40001 }, { "message", "密码错误" } }).withDelay(30);
    });
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("Secret123"), false);
    page->loginButton()->click();
    page->setAgreement(false);
    // The reset leaves "·" as the toast text, so finding that mark again after the reply proves
    // that no message replaced it.
    AuthPageFixture::resetToast(page.get());
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("·"));
    EXPECT_FALSE(page->feedbackLink()->isVisibleTo(page.get()));
}

// The server can answer a sign-in with a setup token instead of a session. The page then passes
// the token and its parsed expiry to the pushed route and stays in the submitting state until that
// route completes.
TEST_F(LoginPageTest, ASetupRequestOpensTheSetupPageAndKeepsTheButtonBusyUntilItCloses)
{
    f.answer(QStringLiteral("/auth/sessions"),
        Json { { "authentication_status", "password_setup_required" }, { "password_setup_token", "pst-1" },
            { "password_setup_expires_at", "2030-01-01T00:00:00Z" } });
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("123456"), true);
    page->loginButton()->click();
    AuthPageFixture::waitFor([&] { return !f.navigator.routes->pushes.empty(); });
    const auto push = f.navigator.routes->pushes.front();
    EXPECT_EQ(push->location, QStringLiteral("/password-setup"));
    const auto args = push->extra.value<PasswordSetupArgs>();
    EXPECT_EQ(args.setupToken, QStringLiteral("pst-1"));
    EXPECT_EQ(args.expiresAt, Instant::parseIso(QStringLiteral("2030-01-01T00:00:00Z")));
    // Letting the loop settle first shows that the button is busy because the route is still open,
    // not because some queued work has yet to run.
    testsupport::runUntilSettled();
    EXPECT_TRUE(page->loginButton()->loading());
    push->closed.complete(QVariant());
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_FALSE(page->loginButton()->loading());
}

TEST_F(LoginPageTest, TheEmptyCapabilitySetShowsNoOutsideSignIn)
{
    EXPECT_EQ(page->socialOptions(), nullptr);
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("login-social-divider")), nullptr);
}

// The first tap finds a release other than the one that was ticked, so it clears the tick and
// navigates nowhere. Ticking again under the unchanged "release-2" lets the second tap through.
TEST_F(LoginPageTest, RecoveryUntilsAChangedReleaseAndOtherwiseOpensTheRecoveryPage)
{
    page->setAgreement(true);
    f.consentIdentity = QStringLiteral("release-2");
    page->forgotPasswordLink()->click();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("协议已更新，请重新阅读并勾选同意"));
    EXPECT_FALSE(page->agreement()->agreed());
    EXPECT_TRUE(f.navigator.routes->pushes.empty());

    page->setAgreement(true);
    page->forgotPasswordLink()->click();
    AuthPageFixture::waitFor([&] { return !f.navigator.routes->pushes.empty(); });
    EXPECT_EQ(f.navigator.routes->locations(), QStringList { QStringLiteral("/find-password") });
}

} // namespace

namespace {

// A legal runtime over the test release, in-memory preferences and a fake clock.
struct LegalRuntimeScope {
    // The clock, preferences and assets are declared before the runtime, so they are destroyed
    // after it. This matters because the runtime's setup holds a pointer to the clock and
    // callbacks that read the other two.
    testsupport::FakeClock clock { remotelegal::kNow };
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    QHash<QString, QByteArray> assets;
    std::shared_ptr<LegalRuntime> runtime;

    LegalRuntimeScope()
    {
        assets.insert(LegalRuntime::kReleaseAsset, JsonRead::dumpCompact(remotelegal::shippedJson()).toUtf8());
        assets.insert(QStringLiteral("assets/legal/releases/ua-1.html"),
            remotelegal::shippedText(QStringLiteral("user_agreement")).toUtf8());
        assets.insert(QStringLiteral("assets/legal/releases/pp-1.html"),
            remotelegal::shippedText(QStringLiteral("privacy_policy")).toUtf8());
        LegalRuntimeSetup setup;
        setup.preferences = [this] { return preferences; };
        // Captures the scope, so a lookup sees the current contents of the table. An unknown path
        // gives nullopt, which keeps a missing asset distinct from an empty one.
        setup.assets = [this](const QString &path) -> std::optional<QByteArray> {
            const auto found = assets.constFind(path);
            return found == assets.cend() ? std::nullopt : std::optional<QByteArray>(*found);
        };
        setup.clock = &clock;
        runtime = std::make_shared<LegalRuntime>(std::move(setup));
    }
    // The callbacks capture this object's address, and a copy would share a runtime that still
    // points into the original.
    LegalRuntimeScope(const LegalRuntimeScope &) = delete;
    LegalRuntimeScope &operator=(const LegalRuntimeScope &) = delete;

    // A remote state holding an unaccepted basic-service update, installed for the pages.
    std::shared_ptr<RemoteLegalState> installBlockingUpdate()
    {
        remotelegal::UpdateShape shape;
        shape.scope = QStringLiteral("bootstrap");
        shape.bootstrapRevision = QStringLiteral("b-2");
        const QList<Json> served { remotelegal::updateJson(shape) };
        auto state = std::make_shared<RemoteLegalState>(
            remotelegal::shipped(),
            [](QString revision) -> QCoro::Task<QString> { co_return remotelegal::remoteText(revision); },
            [served]() -> QCoro::Task<QList<Json>> { co_return served; },
            []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](QString) -> QCoro::Task<void> { co_return; }, clock);
        // The check is run to its end before the state is installed, so the update is already
        // known when the page first asks for it.
        testsupport::runTask(state->check());
        runtime->installRemoteLegalState(state);
        return state;
    }
};

// The sign-in page over a container that holds the scope's legal runtime.
class LoginPageLegalTest : public LoginPageTest {
protected:
    // The base class has already built a page over a container without the runtime. That page goes
    // first, then the override is set, and the new page takes its context from the changed
    // container.
    LoginPageLegalTest()
    {
        page.reset();
        f.useOverrides({ legalRuntimeProvider.overrideWithValue(legal.runtime) });
        page = std::make_unique<LoginPage>(std::make_unique<LoginViewModel>(f.context()));
    }
    // The page and the container holding the runtime go before the scope it reads.
    ~LoginPageLegalTest() override
    {
        page.reset();
        f.useOverrides({});
    }

    LegalRuntimeScope legal;
};

// With a blocking update the tap opens the update page instead of the recovery route. Accepting
// the update carries the same tap on to recovery, without a second click on the link.
TEST_F(LoginPageLegalTest, RecoveryWaitsForABlockingUpdateToBeAccepted)
{
    const auto state = legal.installBlockingUpdate();
    ASSERT_TRUE(state->blocking());
    page->resize(390, 844);
    page->show();
    page->setAgreement(true);
    page->forgotPasswordLink()->click();
    RemoteLegalUpdatePage *update = nullptr;
    // The condition also stores the page it finds, for the click below. The pointer must not be
    // used once the loop has settled after that click, since the update page is deleted then.
    AuthPageFixture::waitFor(
        [&] { return (update = page->window()->findChild<RemoteLegalUpdatePage *>()) != nullptr; });
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.navigator.routes->pushes.empty());

    update->content()->acceptButton()->click();
    // The accepted page goes by deferred deletion, which only a drained loop delivers.
    testsupport::runUntilSettled();
    AuthPageFixture::waitFor([&] { return !f.navigator.routes->pushes.empty(); });
    EXPECT_FALSE(state->blocking());
    EXPECT_EQ(f.navigator.routes->locations(), QStringList { QStringLiteral("/find-password") });
}

// Before consent has been loaded and accepted, opening feedback gives only a toast. Afterwards a
// refused sign-in reveals the link, and its route carries the diagnostics along with the summary
// of that failure.
TEST_F(LoginPageLegalTest, FeedbackNeedsAcceptedConsentAndIsSeededWithTheLastFailure)
{
    page->openFeedback();
    testsupport::drainEvents();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("暂时无法读取诊断信息，请稍后重试"));
    EXPECT_TRUE(f.navigator.routes->pushes.empty());

    // Stored consent is loaded before acceptance is recorded, and the assertion below confirms the
    // precondition for the rest of the test.
    testsupport::runTask(legal.runtime->load());
    testsupport::runTask(legal.runtime->accept());
    ASSERT_TRUE(legal.runtime->explicitConsent());
    f.refuse(QStringLiteral("/auth/sessions"), Json { { "code", 40001 }, { "message", "密码错误" }, { "trace_id", "t-1" } });
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("Secret123"), false);
    page->loginButton()->click();
    AuthPageFixture::waitFor([&] { return page->feedbackLink()->isVisibleTo(page.get()); });
    page->feedbackLink()->click();
    AuthPageFixture::waitFor([&] { return !f.navigator.routes->pushes.empty(); });
    const auto push = f.navigator.routes->pushes.front();
    EXPECT_EQ(push->location, QStringLiteral("/mine/help"));
    // value() would return a default-constructed object for a wrong type, so the type is checked
    // first.
    ASSERT_TRUE(push->extra.canConvert<HelpFeedbackArgs>());
    const auto args = push->extra.value<HelpFeedbackArgs>();
    EXPECT_EQ(args.initialType, FeedbackType::featureSuggestion);
    EXPECT_FALSE(args.prefix);
    ASSERT_TRUE(args.seedDiagnostics);
    // The diagnostics of the page, a line break, then the summary of the failure.
    EXPECT_TRUE(args.seedDiagnostics->contains(QStringLiteral("login")));
    EXPECT_TRUE(args.seedDiagnostics->endsWith(
        QStringLiteral("\n登录失败阶段：登录请求\n业务码：40001\nHTTP 状态：200\ntrace_id：t-1")));
}

} // namespace
