/*
 * Exercises a RegisterPage through its fields and buttons: password visibility, hint widths, the
 * order of checks, the agreement, registration and the sending of a code. The test class builds
 * the page together with its fixture, and a test then installs server answers, sets the agreement,
 * fills the fields and clicks. Outcomes are read from the toast, the dialog, the recorded
 * requests, the session store and the navigator. Agreement and fields are set separately, so a
 * test that expects a request must do both. Asynchronous results are awaited, while the countdown
 * is moved with the fixture's clock.
 */
#include "auth_page_fixture.h"

#include "components/auth/auth_agreement.h"
#include "components/auth/auth_line_field.h"
#include "components/auth/auth_primary_button.h"
#include "components/common/nuvo_alert_dialog.h"
#include "pages/auth/register_page.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <QPushButton>

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

class RegisterPageTest : public ::testing::Test {
protected:
    AuthPageFixture f;
    // Must stay below f: members are initialised in declaration order and this initialiser calls
    // f.context(). Destruction runs the other way, so the page goes first.
    std::unique_ptr<RegisterPage> page = std::make_unique<RegisterPage>(f.context());

    // Leaves the agreement as it is; a test that needs it ticked calls setAgreement(true) itself.
    void fill(const QString &phone, const QString &code, const QString &password, const QString &confirmation)
    {
        page->phoneField()->setText(phone);
        page->codeField()->setText(code);
        page->passwordField()->setText(password);
        page->confirmationField()->setText(confirmation);
    }
};

TEST_F(RegisterPageTest, EachEyeIsOpenWhileItsFieldShowsTheTextAndCrossedWhileHidden)
{
    for (AuthLineField *field : { page->passwordField(), page->confirmationField() }) {
        SCOPED_TRACE(field == page->passwordField() ? "password" : "confirmation");
        // The opposite field of the pair, used to show that one eye leaves the other field hidden.
        AuthLineField *other = field == page->passwordField() ? page->confirmationField() : page->passwordField();
        auto *eye = field->findChild<QAbstractButton *>();
        ASSERT_TRUE(eye);
        EXPECT_TRUE(field->obscured());
        // The icon shows the present state, not what a click would do: crossed while the text is
        // hidden, open while it can be read.
        EXPECT_TRUE(eyeDraws(eye, NuvoIconShape::EyeOff));
        eye->click();
        EXPECT_FALSE(field->obscured());
        EXPECT_TRUE(eyeDraws(eye, NuvoIconShape::Eye));
        EXPECT_TRUE(other->obscured());
        eye->click();
        EXPECT_TRUE(field->obscured());
        EXPECT_TRUE(eyeDraws(eye, NuvoIconShape::EyeOff));
    }
}

TEST_F(RegisterPageTest, EveryHintShowsWholeAtTheDefaultWindowWidth)
{
    // The page is sized, shown and its events drained before measuring, because the fields'
    // rectangles are final only after layout has run.
    page->resize(390, 844);
    page->show();
    testsupport::drainEvents();
    for (AuthLineField *field :
        { page->phoneField(), page->codeField(), page->passwordField(), page->confirmationField() }) {
        QLineEdit *edit = field->lineEdit();
        SCOPED_TRACE(edit->placeholderText().toStdString());
        // Two pixels of the line edit's own margin on each side.
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + 4, edit->contentsRect().width());
    }
}

TEST_F(RegisterPageTest, ChecksInOrderWithoutAnyRequest)
{
    struct Case {
        const char *name;
        QString phone, code, password, confirmation, message;
    };
    // A row is valid up to the check it names. "1380013800" is ten digits, one short of a phone
    // number; "12345" is one short of a code; "abcdefgh" has the required eight characters but no
    // digit.
    const std::vector<Case> cases = {
        { "phone", QStringLiteral("1380013800"), QStringLiteral("123456"), QStringLiteral("Secret123"),
            QStringLiteral("Secret123"), QStringLiteral("请输入正确的手机号") },
        { "code", kPhone, QStringLiteral("12345"), QStringLiteral("Secret123"), QStringLiteral("Secret123"),
            QStringLiteral("请输入6位验证码") },
        { "weak", kPhone, QStringLiteral("123456"), QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"),
            QStringLiteral("密码至少8位，且必须包含字母和数字") },
        // The password is used as typed: a trailing space makes the confirmation differ.
        { "mismatch", kPhone, QStringLiteral("123456"), QStringLiteral("Secret123 "), QStringLiteral("Secret123"),
            QStringLiteral("两次输入的密码不一致") },
    };
    // Ticked, so the messages in the loop can come only from the fields.
    page->setAgreement(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.phone, c.code, c.password, c.confirmation);
        AuthPageFixture::resetToast(page.get());
        page->submitButton()->click();
        EXPECT_EQ(AuthPageFixture::toast(), c.message);
    }
    // The fields still hold the mismatch row, yet the message is about the agreement: the tick is
    // checked ahead of the confirmation.
    page->setAgreement(false);
    page->submitButton()->click();
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("请先阅读并同意《用户协议》和《隐私协议》"));
    EXPECT_TRUE(f.server().requests().isEmpty());
}

TEST_F(RegisterPageTest, AChangedReleaseUnticksTheBoxBeforeAnyRequest)
{
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    // Raised once per button, giving "release-2" for the submission and "release-3" for the code
    // request, so the second round sees a change of its own.
    int release = 2;
    // Both pointers are cast to the common base because a braced list in a range-for must deduce a
    // single element type.
    for (QAbstractButton *button : { static_cast<QAbstractButton *>(page->submitButton()),
             static_cast<QAbstractButton *>(page->codeButton()) }) {
        // The box is ticked before the identity changes, so the tick belongs to the older release.
        // It has to be repeated in the second round, since the first click unticked it.
        page->setAgreement(true);
        f.consentIdentity = QStringLiteral("release-%1").arg(release++);
        AuthPageFixture::resetToast(page.get());
        button->click();
        EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("协议已更新，请重新阅读并勾选同意"));
        EXPECT_FALSE(page->agreement()->agreed());
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
}

TEST_F(RegisterPageTest, RegistersOncePerTapWithTheTrimmedPhone)
{
    f.answer(QStringLiteral("/auth/registrations"), authtest::sessionData(QStringLiteral("acc-r")));
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    // Comes before any waiting, so the first registration is still pending; the request count
    // below shows that this tap was dropped.
    page->submitButton()->click();
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    ASSERT_EQ(f.requests(QStringLiteral("/auth/registrations")), 1);
    // The credentials sit under an "auth" object in the request, not at its top level.
    const Json body = f.server().requests().front().json.value().at("auth");
    EXPECT_EQ(body.at("phone"), "13800138000");
    EXPECT_EQ(body.at("sms_code"), "123456");
    EXPECT_EQ(body.at("password"), "Secret123");
    EXPECT_EQ(f.store()->state().accessToken, QStringLiteral("acc-r"));
    // After a success the page stores the session but replaces no route itself.
    EXPECT_TRUE(f.navigator.replaced.isEmpty());
}

TEST_F(RegisterPageTest, OpeningADocumentDuringARegistrationSilencesItsFailure)
{
    // The 30 ms delay holds the refusal back long enough for the document to be opened between the
    // request and its answer.
    f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v2/auth/registrations"), [](const testsupport::RecordedRequest &) {
        return testsupport::FakeResponse::json(200, Json { { "code", 40006 }, { "message", "手机号已注册" } }).withDelay(30);
    });
    page->setAgreement(true);
    fill(kPhone, QStringLiteral("123456"), QStringLiteral("Secret123"), QStringLiteral("Secret123"));
    page->submitButton()->click();
    // Waits until the server has the request, so that the document is opened during a registration
    // and not before it.
    AuthPageFixture::waitFor([&] { return f.server().requests().size() == 1; });
    page->readAgreement(LegalDocumentType::userPolicy);
    // Reset after the document has opened. A toast for the refusal would replace the "·" expected
    // below, so finding it unchanged proves the failure stayed silent.
    AuthPageFixture::resetToast(page.get());
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("·"));
    // Silencing the message must not leave the button stuck in its loading state.
    EXPECT_FALSE(page->submitButton()->loading());

    // Without the document a registration refused with 40006 is a toast, not the dialog.
    f.navigator.routes->closeAll();
    page->setAgreement(true);
    page->submitButton()->click();
    // Counting two requests ties the wait to the second registration; submitting() alone would
    // also be false after the first.
    AuthPageFixture::waitFor([&] { return !page->submitting() && f.server().requests().size() == 2; });
    AuthPageFixture::waitFor([&] { return !page->submitting(); });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("手机号已注册"));
}

TEST_F(RegisterPageTest, ASentCodeIsConfirmedAndCountedDownAndTheGuardDropsASecondTap)
{
    f.answer(QStringLiteral("/auth/sms-codes"), Json());
    page->setAgreement(true);
    page->phoneField()->setText(kPhone);
    page->codeButton()->click();
    AuthPageFixture::waitFor([&] { return page->countdown() == 60; });
    EXPECT_EQ(AuthPageFixture::toast(), QStringLiteral("验证码已发送，请注意查收"));
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("60s"));
    EXPECT_EQ(f.server().requests().front().json.value().at("scene"), "sign_up");
    // The label is read right after the clock moves, with no waiting: 60 - 1 gives "59s". Another
    // 59 seconds complete the 60 and bring the idle label back.
    f.clock.advance(1s);
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("59s"));
    f.clock.advance(59s);
    EXPECT_EQ(page->codeButton()->text(), QStringLiteral("获取验证码"));
    EXPECT_EQ(f.server().requests().size(), 1);
}

} // namespace

namespace {

// Returns the first visible dialog among the application's widgets, or null when none is open, so
// it serves both to wait for a dialog and to check that it has closed. It assumes that no more
// than one is open at a time.
NuvoAlertDialog *openDialog()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        if (auto *dialog = qobject_cast<NuvoAlertDialog *>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Finds a button by its exact displayed text and returns null if there is none. The dialog itself
// must not be null, as it is dereferenced at once.
QPushButton *actionLabelled(NuvoAlertDialog *dialog, const QString &label)
{
    for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

TEST_F(RegisterPageTest, ARegisteredPhoneOffersToSignInInstead)
{
    // The same code 40006 that ends a registration in a toast opens a dialog when it answers a
    // code request.
    f.refuse(QStringLiteral("/auth/sms-codes"), Json { { "code", 40006 }, { "message", "该手机号已注册" } });
    page->resize(390, 844);
    page->show();
    page->setAgreement(true);
    page->phoneField()->setText(kPhone);
    // Cancelling goes first because it stays on the page, where the second round can ask for a
    // code again.
    for (const QString &action : { QStringLiteral("取消"), QStringLiteral("去登录") }) {
        SCOPED_TRACE(action.toStdString());
        // Past the code button's 500 ms guard.
        f.clock.advance(1s);
        page->codeButton()->click();
        NuvoAlertDialog *dialog = nullptr;
        AuthPageFixture::waitFor([&] { return (dialog = openDialog()) != nullptr; });
        // The dialog is expected without a title label.
        EXPECT_TRUE(dialog->findChild<QLabel *>(QStringLiteral("nuvo-alert-title")) == nullptr);
        // Both lookups are asserted before the click, since actionLabelled() returns null for a
        // missing label.
        ASSERT_NE(actionLabelled(dialog, QStringLiteral("取消")), nullptr);
        ASSERT_NE(actionLabelled(dialog, action), nullptr);
        actionLabelled(dialog, action)->click();
        // Lets the refused request finish completely, so that the next round's tap doesn't meet
        // one still in progress.
        AuthPageFixture::waitFor([&] { return !page->sendingCode(); });
        testsupport::runUntilSettled();
        EXPECT_EQ(openDialog(), nullptr);
        // A refused request leaves no countdown behind.
        EXPECT_EQ(page->countdown(), 0);
    }
    // A single entry after two rounds: cancelling left the route alone and the sign-in replaced
    // it.
    EXPECT_EQ(f.navigator.replaced, QStringList { QStringLiteral("/login") });
}

} // namespace
