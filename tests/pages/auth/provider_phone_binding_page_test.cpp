/*
 * Puts a ProviderPhoneBindingPage through input checks, a successful binding, two refusals and the
 * code countdown. A test builds the page from the state token "st-1" and an optional expiry, types
 * into its fields, clicks a button, then reads the toast, the recorded requests, the session store
 * or the navigator. Server answers are installed before the click that needs them. Results arrive
 * asynchronously, so the tests wait on submitting(), sendingCode(), countdown() or a visible
 * dialog before they assert. Time is moved with the fixture's clock, which drives both the expiry
 * and the countdown.
 */
#include "auth_page_fixture.h"

#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/common/nuvo_alert_dialog.h"
#include "pages/auth/provider_phone_binding_page.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

class ProviderPhoneBindingPageTest : public ::testing::Test {
protected:
    AuthPageFixture f;

    // Passing std::nullopt gives a page with no expiry, for tests where the authorisation's
    // lifetime plays no part; the others pass an instant relative to f.clock.
    std::unique_ptr<ProviderPhoneBindingPage> make(std::optional<Instant> expiresAt)
    {
        return std::make_unique<ProviderPhoneBindingPage>(
            f.context(), ProviderPhoneBindingArgs { QStringLiteral("st-1"), expiresAt });
    }

    static void fill(ProviderPhoneBindingPage &page, const QString &phone, const QString &code,
        const QString &password, const QString &confirmation)
    {
        page.phoneField()->setText(phone);
        page.codeField()->setText(code);
        page.passwordField()->setText(password);
        page.confirmationField()->setText(confirmation);
    }
};

TEST_F(ProviderPhoneBindingPageTest, TheSubmissionChecksInputsBeforeTheExpiryAndTheCodeRequestAfterIt)
{
    // One second in the past, so the state has run out before the first click.
    const auto page = make(f.clock.now() - 1s);
    // The phone is still empty here, and the submission complains about the phone although the
    // state has expired too. The code button, with the same empty phone, reports the expiry: its
    // order of checks is the reverse.
    page->submitButton()->click();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("请输入正确的手机号"));
    page->codeButton()->click();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("授权状态已过期，请返回重新授权"));

    struct Case {
        const char *name;
        QString code, password, confirmation, message;
    };
    // A row passes the checks that come before the one it names, so its message shows the order.
    // "12a456" has six characters but one is a letter, "short1" mixes letters and digits but is
    // six long, and "Secret12" is strong enough yet differs from "Secret123". The last row is
    // valid throughout, which leaves the expiry as the reason to stop.
    for (const Case &c : std::vector<Case> {
             { "code", QStringLiteral("12a456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
                 QStringLiteral("请输入6位验证码") },
             { "weak", QStringLiteral("123456"), QStringLiteral("short1"), QStringLiteral("short1"),
                 QStringLiteral("密码至少8位，且必须包含字母和数字") },
             { "mismatch", QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret12"),
                 QStringLiteral("两次输入的密码不一致") },
             { "expired", QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
                 QStringLiteral("授权状态已过期，请返回重新授权") } }) {
        SCOPED_TRACE(c.name);
        fill(*page, kPhone, c.code, c.password, c.confirmation);
        // Cleared before the click, so a message left by the previous row can't pass for this
        // row's.
        AuthPageFixture::resetToast(page.get());
        page->submitButton()->click();
        EXPECT_EQ(AuthPageFixture::toast(), c.message);
    }
    // Covers the code button's click above as well as the submissions: none of them reached the
    // server.
    EXPECT_TRUE(f.server().requests().isEmpty());
}

TEST_F(ProviderPhoneBindingPageTest, BindsOnceWithTheStateTokenAndAcceptsTheSession)
{
    f.answer(QStringLiteral("/auth/provider-phone-bindings"), authtest::sessionData(QStringLiteral("acc-b")));
    const auto page = make(f.clock.now() + 60s);
    fill(*page, kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    // Checked straight after click() returns, before any waiting: the page blocks the way back
    // while the binding is pending.
    EXPECT_FALSE(page->backLink()->isEnabled());
    // This tap lands while the first submission is still running and must be dropped, hence the
    // single request counted below.
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    // An assertion rather than an expectation, because front() on an empty list below would be
    // invalid.
    ASSERT_EQ(f.requests(QStringLiteral("/auth/provider-phone-bindings")), 1);
    const Json body = f.server().requests().front().json.value();
    EXPECT_EQ(body.at("state_token"), "st-1");
    EXPECT_EQ(body.at("sms_code"), "123456");
    EXPECT_EQ(f.store()->state().accessToken, QStringLiteral("acc-b"));
    EXPECT_TRUE(page->backLink()->isEnabled());
    page->backLink()->click();
    EXPECT_EQ(f.navigator.pops, 1);
}

TEST_F(ProviderPhoneBindingPageTest, Code40004AsksToSignInAgain)
{
    // The server's own message is "x", so the toast expected below has to come from the page's
    // handling of 40004, not from the response.
    f.refuse(QStringLiteral("/auth/provider-phone-bindings"), Json { { "code", 40004 }, { "message", "x" } });
    const auto page = make(std::nullopt);
    fill(*page, kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("登录暂时无法完成，请返回登录后重试"));
}

TEST_F(ProviderPhoneBindingPageTest, ARegisteredPhoneOffersAnotherNumberOrTheSignIn)
{
    f.refuse(QStringLiteral("/auth/provider-phone-bindings"), Json { { "code", 40906 }, { "message", "x" } });
    const auto page = make(std::nullopt);
    page->resize(390, 844);
    page->show();
    // Searches the application's widgets, so it finds the dialog whatever its parent. The
    // visibility test skips a dialog that was closed but not yet deleted, which lets the same
    // lambda prove that the dialog has gone.
    const auto openDialog = [] {
        for (QWidget *widget : QApplication::allWidgets()) {
            if (auto *dialog = qobject_cast<NuvoAlertDialog *>(widget); dialog && dialog->isVisible())
                return dialog;
        }
        // The cast gives this return the same type as the one in the loop; a lambda with a deduced
        // return type can't mix a pointer with a bare nullptr.
        return static_cast<NuvoAlertDialog *>(nullptr);
    };
    // The change choice comes first because it leaves the page in use, so the same page can be
    // submitted again for the sign-in choice.
    for (const QString &key : { QStringLiteral("provider-phone-conflict-change"),
             QStringLiteral("provider-phone-conflict-login") }) {
        SCOPED_TRACE(key.toStdString());
        fill(*page, kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
        f.clock.advance(1s);
        page->submitButton()->click();
        NuvoAlertDialog *dialog = nullptr;
        // The condition also stores the dialog it finds, so the pointer is set once the wait
        // succeeds.
        AuthPageFixture::waitFor([&] { return (dialog = openDialog()) != nullptr; });
        auto *change = dialog->findChild<QPushButton *>(QStringLiteral("provider-phone-conflict-change"));
        auto *login = dialog->findChild<QPushButton *>(QStringLiteral("provider-phone-conflict-login"));
        ASSERT_TRUE(change && login);
        EXPECT_EQ(change->text(), QStringLiteral("更换手机号"));
        EXPECT_EQ(login->text(), QStringLiteral("去登录"));
        dialog->findChild<QPushButton *>(key)->click();
        testsupport::runUntilSettled();
        EXPECT_EQ(openDialog(), nullptr);
        EXPECT_EQ(page->phoneField()->text(), kPhone) << "the page keeps what was typed";
    }
    // Two dialogs were answered but one route was replaced, so choosing another number did not
    // navigate.
    EXPECT_EQ(f.navigator.replaced, QStringList { QStringLiteral("/login") }) << "only the sign-in leaves the page";
}

TEST_F(ProviderPhoneBindingPageTest, TheCodeStaysBeingSentUntilTheCountdownEnds)
{
    // The first request is refused: the server's message is shown, no countdown starts and the
    // button can be used again at once.
    f.refuse(QStringLiteral("/auth/sms-codes"), Json { { "code", 42900 }, { "message", "发送过于频繁" } });
    const auto page = make(std::nullopt);
    page->phoneField()->setText(kPhone);
    page->codeButton()->click();
    AuthPageFixture::waitFor([&] { return !page->sendingCode(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("发送过于频繁"));
    EXPECT_EQ(page->countdown(), 0);
    EXPECT_TRUE(page->codeButton()->isEnabled());

    // The refusal is removed before the success is installed, so the second request can't meet the
    // old answer.
    f.server().clearHandlers();
    f.answer(QStringLiteral("/auth/sms-codes"), Json());
    // Half a second on the clock is enough for the button to accept another tap.
    f.clock.advance(500ms);
    page->codeButton()->click();
    AuthPageFixture::waitFor([&] { return page->countdown() == 60; });
    EXPECT_EQ(f.server().requests().back().json.value().at("scene"), "provider_phone_binding");
    // 60 seconds less 59 leaves "1s". sendingCode() is still true although the server answered
    // long before, so it spans the countdown and not just the request.
    f.clock.advance(59s);
    EXPECT_TRUE(page->sendingCode());
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("1s"));
    f.clock.advance(1s);
    AuthPageFixture::waitFor([&] { return !page->sendingCode(); });
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(page->codeButton()->isEnabled());
}

} // namespace
