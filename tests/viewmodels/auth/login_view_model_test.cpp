/*
 * Tests the login state holder without its page: each test sets the inputs, calls an action and
 * reads the published state, the requests the fake server saw and the routes the navigator was
 * given. Answers arrive through the event loop, so tests wait for a state or a request before
 * going on, whereas the countdown and the tap interval follow the fixture's fake clock. Several
 * tests hold an answer back to change something while the request is open.
 */
#include "viewmodels/auth/login_view_model.h"

#include "pages/auth/login_test_fixture.h"

#include <gtest/gtest.h>

using namespace authpagetest;
using namespace std::chrono_literals;

namespace {

// The login screen's holder alone, without its page: the navigator's answer to "on top" is the fixture's.
class LoginViewModelTest : public LoginScreenTest<LoginViewModel> {
protected:
    // Another name for the base fixture's pointer, not a second owner: resetting it destroys the
    // fixture's holder. The base is built first, so the reference is valid from the start.
    std::unique_ptr<LoginViewModel> &holder = screen;

    // The messages the holder published from now on.
    [[nodiscard]] std::shared_ptr<QStringList> recordMessages()
    {
        // Shared with the callback, so the list and the last serial live on after this method
        // returns.
        auto shown = std::make_shared<QStringList>();
        auto serial = std::make_shared<quint64>(holder->state().messageSerial);
        // The serial tells a new message from a state that changed for another reason. It also
        // counts the same text twice when it is shown twice, which comparing texts would miss.
        holder->subscribe(holder.get(), [shown, serial](const LoginState &state) {
            if (state.messageSerial != *serial) {
                *serial = state.messageSerial;
                shown->append(state.message);
            }
        });
        return shown;
    }
};

TEST_F(LoginViewModelTest, EachActionStopsAtItsFirstFailingCheckBeforeAnyRequest)
{
    for (const LoginRefusal &c : loginRefusals()) {
        SCOPED_TRACE(c.name);
        // One holder serves all cases, so the agreement and every input are set again to leave
        // nothing over from the case before.
        holder->setAgreement(c.agreed);
        fill(c.phone, c.credential, c.sms);
        const auto messages = recordMessages();
        switch (c.action) {
        case LoginAction::submit:
            holder->submit();
            break;
        case LoginAction::sendSms:
            holder->sendSms();
            break;
        case LoginAction::findPassword:
            holder->findPassword();
            break;
        }
        testsupport::drainEvents();
        // Exactly one message: a case that also breaks a later rule must not report it.
        EXPECT_EQ(*messages, QStringList { c.message });
        EXPECT_TRUE(holder->state().idle());
    }
    EXPECT_TRUE(f.server().requests().isEmpty());
    EXPECT_TRUE(f.navigator.routes->pushes.empty());
}

TEST_F(LoginViewModelTest, TheModeSwitchClearsTheCredentialAndKeepsThePhoneAndTheCountdown)
{
    f.answer(QStringLiteral("/auth/sms-codes"), Json());
    holder->setAgreement(true);
    fill(kPhone, QString(), true);
    holder->sendSms();
    AuthPageFixture::waitFor([&] { return holder->state().smsCountdown == 60; });
    // Gives the switch something to clear; the credential was empty until here.
    holder->setCredential(QStringLiteral("123456"));
    holder->toggleMode();
    EXPECT_FALSE(holder->state().smsMode);
    EXPECT_TRUE(holder->state().credential.isEmpty());
    EXPECT_EQ(holder->state().phone, kPhone);
    EXPECT_EQ(holder->state().smsCountdown, 60);
    // The countdown must not merely keep its number but go on running after the switch.
    f.clock.advance(1s);
    EXPECT_EQ(holder->state().smsCountdown, 59);
}

TEST_F(LoginViewModelTest, OpeningADocumentDuringACodeRequestKeepsASuccessAndSilencesAFailure)
{
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused);
        // A fixture per round starts with no requests, no countdown and no interval from the round
        // before. The local screen hides the member and, being declared later, is destroyed before
        // its fixture.
        AuthPageFixture fixture;
        auto screen = std::make_unique<LoginViewModel>(fixture.context());
        fixture.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/auth/sms-codes"),
            [refused](const testsupport::RecordedRequest &) {
                const Json body = refused ? Json { { "code", 42900 }, { "message", "发送过于频繁" } }
                                          : Json { { "code", 0 }, { "message", "ok" }, { "data", Json() } };
                // The delay keeps the code request open long enough for the document to be opened.
                return testsupport::FakeResponse::json(200, body).withDelay(30);
            });
        screen->setAgreement(true);
        screen->setPhone(kPhone);
        screen->sendSms();
        AuthPageFixture::waitFor([&] { return fixture.server().requests().size() == 1; });
        // Taken before the document opens, so an unchanged serial at the end proves that neither
        // outcome showed a message. A success still starts the countdown at 60.
        const quint64 serial = screen->state().messageSerial;
        screen->readAgreement(QStringLiteral("/legal/user-policy"));
        AuthPageFixture::waitFor([&] { return !screen->state().sendingSms; });
        testsupport::runUntilSettled();
        EXPECT_EQ(screen->state().smsCountdown, refused ? 0 : 60);
        EXPECT_EQ(screen->state().messageSerial, serial);
        EXPECT_FALSE(screen->state().showFeedbackLink);
        fixture.navigator.routes->closeAll();
    }
}

TEST_F(LoginViewModelTest, ASecondCodeTapWithinTheGuardIntervalSendsNothing)
{
    // A refused request starts no countdown, which leaves the 500 ms interval as the only thing
    // that can stop the second tap.
    f.refuse(QStringLiteral("/auth/sms-codes"), Json { { "code", 42900 }, { "message", "发送过于频繁" } });
    holder->setAgreement(true);
    holder->setPhone(kPhone);
    holder->sendSms();
    // Both conditions are needed: sendingSms is also false before a request has begun.
    AuthPageFixture::waitFor([&] { return !holder->state().sendingSms && !f.server().requests().isEmpty(); });
    holder->sendSms();
    testsupport::runUntilSettled();
    EXPECT_EQ(f.server().requests().size(), 1);
    f.clock.advance(500ms);
    holder->sendSms();
    AuthPageFixture::waitFor([&] { return f.server().requests().size() == 2; });
}

TEST_F(LoginViewModelTest, ServerFailuresSummariseTheStageAndOfferFeedback)
{
    // The trace id contains a space and is treated as missing, so the summary ends with 未提供. The
    // HTTP status reads 200 because the refusal is carried by the code in the body.
    f.refuse(QStringLiteral("/auth/sms-codes"),
        Json { { "code", 42900 }, { "message", "发送过于频繁" }, { "trace_id", "bad trace" } });
    holder->setAgreement(true);
    fill(kPhone, QString(), true);
    const auto messages = recordMessages();
    holder->sendSms();
    AuthPageFixture::waitFor([&] { return !holder->state().sendingSms && !messages->isEmpty(); });
    EXPECT_EQ(*messages, QStringList { QStringLiteral("发送过于频繁") });
    EXPECT_TRUE(holder->state().showFeedbackLink);
    EXPECT_EQ(holder->state().lastFailureSummary,
        QStringLiteral("登录失败阶段：发送登录验证码\n业务码：42900\nHTTP 状态：200\ntrace_id：未提供"));
    // The typed phone, the mode and the agreement survive the failure.
    EXPECT_EQ(holder->state().phone, kPhone);
    EXPECT_TRUE(holder->state().smsMode);
    EXPECT_TRUE(holder->state().agreed);
}

TEST_F(LoginViewModelTest, AHolderGoneDuringASignInIsLeftAlone)
{
    f.server().onPrefix(QStringLiteral("*"), QStringLiteral("/api/v1/auth/sessions"), [](const testsupport::RecordedRequest &) {
        return testsupport::FakeResponse::json(200, Json { { "code", 40001 }, { "message", "密码错误" } }).withDelay(30);
    });
    holder->setAgreement(true);
    fill(kPhone, QStringLiteral("Secret123"), false);
    holder->submit();
    EXPECT_TRUE(holder->state().submitting);
    // The request has to be out before the holder goes, so that its answer arrives with nobody
    // left to take it.
    AuthPageFixture::waitFor([&] { return !f.server().requests().isEmpty(); });
    holder.reset();
    // Lets the delayed refusal come in; it must not open a page.
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.navigator.routes->pushes.empty());
}

} // namespace
