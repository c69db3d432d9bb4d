/*
 * Checks the password recovery page and the password setup page by typing into their fields,
 * clicking their buttons and reading the toast, the recorded requests, the navigator and the
 * session store. Refused input is reported directly on the click, while accepted input starts a
 * request whose end the test waits for in the event loop. Both pages must ignore a second click
 * during a submission. Recovery ends by replacing the route with sign-in, whereas setup stores a
 * session and replaces no route itself. Expiry, the repeat guard and the countdown depend on the
 * fixture's clock, which tests move explicitly.
 */
#include "auth_page_fixture.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "pages/auth/find_password_page.h"
#include "pages/auth/password_setup_page.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

// One row of input for the recovery form with the toast it must produce. The name appears in the
// failure trace, since the rows share one loop.
struct FormCase {
    const char *name;
    QString phone;
    QString code;
    QString password;
    QString confirmation;
    QString message;
};

// Each row spoils one input and keeps the others valid, so the message can be traced to a single
// check. The weak password "12345678" has the required eight characters but no letter, and it is
// repeated in the confirmation so that the mismatch check has nothing to report.
TEST(FindPasswordPageTest, ChecksInOrderAndWordsTheMismatchItsOwnWay)
{
    AuthPageFixture f;
    FindPasswordPage page(f.context());
    const std::vector<FormCase> cases = {
        { "phone", QStringLiteral("1380013800"), QStringLiteral("123456"), QStringLiteral("Secret123"),
            QStringLiteral("Secret123"), QStringLiteral("请输入正确的手机号") },
        { "code", kPhone, QStringLiteral("12345"), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
            QStringLiteral("请输入6位验证码") },
        { "weak", kPhone, QStringLiteral("123456"), QStringLiteral("12345678"), QStringLiteral("12345678"),
            QStringLiteral("密码至少8位，且必须包含字母和数字") },
        { "mismatch", kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret124"),
            QStringLiteral("两次密码不一致") },
    };
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.name);
        page.phoneField()->setText(c.phone);
        page.codeField()->setText(c.code);
        page.newPasswordField()->setText(c.password);
        page.confirmationField()->setText(c.confirmation);
        AuthPageFixture::resetToast(&page);
        page.submitButton()->click();
        // The toast is read without running the event loop, so the refusal has to happen within
        // the click itself.
        EXPECT_EQ(AuthPageFixture::toast(), c.message);
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
}

// Both fields start obscured: the first click reveals the text and the second hides it again. The
// icon stays the same eye in both states, so it does not tell them apart.
TEST(FindPasswordPageTest, EachEyeTogglesItsFieldAndKeepsItsIcon)
{
    AuthPageFixture f;
    FindPasswordPage page(f.context());
    for (const char *key : { "find-password-new", "find-password-confirm" }) {
        SCOPED_TRACE(key);
        // The field and its button share a key and differ in the suffix, for example
        // "find-password-new-field" and "find-password-new-visibility".
        auto *field = page.findChild<AuthLineField *>(QStringLiteral("%1-field").arg(QLatin1String(key)));
        auto *eye = page.findChild<QAbstractButton *>(QStringLiteral("%1-visibility").arg(QLatin1String(key)));
        ASSERT_TRUE(field);
        ASSERT_TRUE(eye);
        for (const bool obscuredAfter : { false, true }) {
            eye->click();
            EXPECT_EQ(field->obscured(), obscuredAfter);
            EXPECT_TRUE(eyeDraws(eye, NuvoIconShape::Eye));
        }
    }
}

// Two clicks in a row must lead to one reset request. Success replaces the current route with
// sign-in instead of pushing a new one.
TEST(FindPasswordPageTest, ResetsOnceThenGoesBackToLogin)
{
    AuthPageFixture f;
    f.answer(QStringLiteral("/auth/password-resets"), Json());
    FindPasswordPage page(f.context());
    page.phoneField()->setText(kPhone);
    page.codeField()->setText(QStringLiteral("123456"));
    page.newPasswordField()->setText(QStringLiteral("Secret123"));
    page.confirmationField()->setText(QStringLiteral("Secret123"));
    page.submitButton()->click();
    page.submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page.submitting(); });
    EXPECT_EQ(f.requests(QStringLiteral("/auth/password-resets")), 1);
    const Json body = f.server().requests().front().json.value();
    EXPECT_EQ(body.at("phone"), "13800138000");
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("密码修改成功，请重新登录"));
    EXPECT_EQ(f.navigator.replaced, QStringList { QStringLiteral("/login") });
}

// First a refused code request, which leaves the countdown at 0 and the button enabled, then an
// accepted one, which starts it at 60. Advancing the clock by exactly 60 seconds brings the
// original label back.
TEST(FindPasswordPageTest, TheCountdownStartsOnlyAfterTheServerTookTheCodeRequest)
{
    AuthPageFixture f;
    f.refuse(QStringLiteral("/auth/sms-codes"), Json { { "code", 40401 }, { "message", "手机号未注册" } });
    FindPasswordPage page(f.context());
    page.phoneField()->setText(kPhone);
    page.codeButton()->click();
    AuthPageFixture::waitFor([&] { return !page.sendingCode(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("手机号未注册"));
    EXPECT_EQ(page.countdown(), 0);
    EXPECT_TRUE(page.codeButton()->isEnabled());

    // Removes the refusal so that the next request to the same path gets the new answer.
    f.server().clearHandlers();
    f.answer(QStringLiteral("/auth/sms-codes"), Json());
    // The guard lets a new request through once its 500 ms have passed.
    f.clock.advance(500ms);
    page.codeButton()->click();
    AuthPageFixture::waitFor([&] { return page.countdown() == 60; });
    // back() reads the latest request, not the refused one that came before it.
    EXPECT_EQ(f.server().requests().back().json.value().at("scene"), "password_reset");
    f.clock.advance(60s);
    EXPECT_EQ(page.codeButton()->text(), QStringLiteral("获取验证码"));
}

class PasswordSetupPageTest : public ::testing::Test {
protected:
    AuthPageFixture f;

    // Builds the page with a fixed token and a chosen expiry; nullopt stands for a token without
    // one. The page uses the fixture's context, so it must not outlive the fixture, which holds
    // here because the tests keep it in a local variable.
    std::unique_ptr<PasswordSetupPage> make(std::optional<Instant> expiresAt)
    {
        return std::make_unique<PasswordSetupPage>(f.context(), PasswordSetupArgs { QStringLiteral("pst-1"), expiresAt });
    }
};

// The first page is one second past its expiry and its fields are empty, yet the toast names the
// expiry. The second page has 60 seconds left, and the same empty fields now lead to the password
// rule.
TEST_F(PasswordSetupPageTest, AnExpiredTokenIsReportedBeforeTheInputs)
{
    const auto page = make(f.clock.now() - 1s);
    page->submitButton()->click();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("验证状态已过期，请返回重新获取验证码"));

    const auto fresh = make(f.clock.now() + 60s);
    for (const auto &[password, confirmation, message] :
        { std::tuple { QString(), QString(), QStringLiteral("密码至少8位，且必须包含字母和数字") },
            std::tuple { QStringLiteral("Secret123"), QStringLiteral("Secret123 "), QStringLiteral("两次输入的密码不一致") } }) {
        SCOPED_TRACE(message.toStdString());
        fresh->passwordField()->setText(password);
        fresh->confirmationField()->setText(confirmation);
        AuthPageFixture::resetToast(fresh.get());
        fresh->submitButton()->click();
        EXPECT_EQ(AuthPageFixture::toast(), message);
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
}

// Without an expiry the submission goes ahead. The token given to the page is sent with the
// password, and the returned session ends up in the store.
TEST_F(PasswordSetupPageTest, SendsTheTokenOnceAndAcceptsTheSession)
{
    f.answer(QStringLiteral("/auth/password-setups"), authtest::sessionData(QStringLiteral("acc-s")));
    const auto page = make(std::nullopt);
    page->passwordField()->setText(QStringLiteral("Secret123"));
    page->confirmationField()->setText(QStringLiteral("Secret123"));
    page->submitButton()->click();
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    ASSERT_EQ(f.requests(QStringLiteral("/auth/password-setups")), 1);
    const Json body = f.server().requests().front().json.value();
    EXPECT_EQ(body.at("password_setup_token"), "pst-1");
    EXPECT_EQ(body.at("password"), "Secret123");
    EXPECT_EQ(f.store()->state().accessToken, QStringLiteral("acc-s"));
    EXPECT_TRUE(f.navigator.replaced.isEmpty());
}

// The server's message "x" is not shown for this code. The page's own text sends the user back to
// sign-in, unlike the sign-in page, which offers feedback for the same code.
TEST_F(PasswordSetupPageTest, Code40004AsksToSignInAgain)
{
    f.refuse(QStringLiteral("/auth/password-setups"), Json { { "code", 40004 }, { "message", "x" } });
    const auto page = make(std::nullopt);
    page->passwordField()->setText(QStringLiteral("Secret123"));
    page->confirmationField()->setText(QStringLiteral("Secret123"));
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("登录暂时无法完成，请返回登录后重试"));
}

} // namespace
