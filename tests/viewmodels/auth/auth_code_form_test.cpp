/*
 * Drives the verification code form through its whole request: the checks, an optional
 * preparation, the send, then a countdown on the button. The fixture supplies these as steps whose
 * answers come from completers, so a test can hold a request at any wait and look at the form
 * meanwhile. Time comes from a fake clock that moves only when a test advances it, while the event
 * loop must be run for an answer to reach the form. The last test covers the form's static
 * password, phone and code checks, which need no fixture.
 */
#include "viewmodels/auth/auth_code_form.h"

#include "async/completer.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;

namespace {

const QString kCodeFormPhone = QStringLiteral("13800138000");

// A code form whose steps the test answers: every send waits for the test's verdict.
class AuthCodeFormTest : public ::testing::Test {
protected:
    // The form is built with this clock, so the clock has to stay declared before it: members are
    // built in this order and destroyed in reverse.
    testsupport::FakeClock clock;
    std::unique_ptr<AuthCodeForm> form = std::make_unique<AuthCodeForm>(clock);
    QStringList messages;
    QStringList sentPhones;
    int allowedCalls = 0;
    bool allow = true;
    std::optional<Completer<bool>> prepared; // set: the request prepares first and waits for it
    // Answers one send. answer() puts a new one in place afterwards, so that the next send waits
    // again.
    Completer<bool> verdict;

    AuthCodeFormTest() { watch(*form); }

    // The form is both sender and context, so the connection ends with it. Forms that a test
    // creates itself are not watched unless this is called for them.
    void watch(AuthCodeForm &watched)
    {
        QObject::connect(&watched, &AuthCodeForm::message, &watched, [this](const QString &text) { messages << text; });
    }

    AuthCodeForm::Steps steps()
    {
        AuthCodeForm::Steps out;
        // Counts refusals too, so the counter shows whether the form asked the screen at all.
        out.allowed = [this] {
            ++allowedCalls;
            return allow;
        };
        // Looked at when the steps are built, so a test has to fill prepared before it calls
        // request(). Without it the form gets no preparation step.
        if (prepared) {
            out.prepare = [this]() -> QCoro::Task<bool> {
                auto waiting = prepared->future();
                co_return co_await std::move(waiting);
            };
        }
        out.send = [this](QString phone) -> QCoro::Task<bool> {
            // Noted before the wait, which lets a test see a send that has not been answered yet.
            sentPhones << phone;
            auto waiting = verdict.future();
            co_return co_await std::move(waiting);
        };
        return out;
    }

    void request(const QString &phone = kCodeFormPhone) { form->requestCode(phone, steps()); }

    // Answers the running send and waits until the form has taken the answer.
    void answer(bool sent)
    {
        // The completer is swapped only after the form has stopped sending; a later send would
        // otherwise start with one that is already answered. This does not suit a form whose
        // countdown runs inside the request, as sending() stays true there until the countdown
        // ends.
        verdict.complete(sent);
        testsupport::runUntil([&] { return !form->sending(); }, 3s);
        verdict = Completer<bool>();
    }
};

TEST_F(AuthCodeFormTest, ChecksTheCountdownThenTheScreenThenThePhoneBeforeAnyRequest)
{
    allow = false;
    // The number has ten digits and would fail the phone check as well. No message appears, so the
    // screen's refusal came first and ended the attempt.
    request(QStringLiteral("1380013800"));
    EXPECT_EQ(allowedCalls, 1);
    EXPECT_TRUE(messages.isEmpty()) << "a screen that refuses reports its own reason";

    allow = true;
    request(QStringLiteral(" 1380013800 "));
    EXPECT_EQ(messages, QStringList { QStringLiteral("请输入正确的手机号") });
    EXPECT_FALSE(form->sending());

    // Surrounding spaces go before the check and the request.
    request(QStringLiteral(" 13800138000 "));
    // The clock has not moved since the two rejected attempts, so an attempt that fails a check
    // does not start the 500 ms interval.
    EXPECT_TRUE(form->sending());
    EXPECT_FALSE(form->buttonEnabled());
    answer(true);
    EXPECT_EQ(sentPhones, QStringList { kCodeFormPhone });

    // While the countdown runs nothing is asked, not even the screen.
    clock.advance(1s);
    // One second is longer than the 500 ms interval, so it is the countdown that holds the next
    // request back. The unchanged counter shows that it is checked before the screen.
    const int asked = allowedCalls;
    request();
    EXPECT_EQ(allowedCalls, asked);
    EXPECT_EQ(sentPhones.size(), 1);
}

TEST_F(AuthCodeFormTest, ASecondTapWhileARequestRunsOrWithin500MsSendsNothing)
{
    request();
    request();
    // Checked without running the event loop: the form calls the send step within requestCode
    // itself when there is no preparation.
    EXPECT_EQ(sentPhones.size(), 1);
    answer(false);
    // The failed send started no countdown, so only the 500 ms interval can stop this tap. Running
    // until settled gives a stray send the chance to show up.
    request();
    testsupport::runUntilSettled();
    EXPECT_EQ(sentPhones.size(), 1);
    // Exactly 500 ms is enough; the interval does not have to be exceeded.
    clock.advance(500ms);
    request();
    EXPECT_EQ(sentPhones.size(), 2);
    answer(false);
}

TEST_F(AuthCodeFormTest, TheCountdownStartsOnlyWhenTheServerTookTheRequest)
{
    request();
    answer(false);
    EXPECT_EQ(form->countdown(), 0);
    EXPECT_TRUE(form->buttonEnabled());
    EXPECT_EQ(form->buttonText(), QStringLiteral("获取验证码"));

    clock.advance(500ms);
    request();
    answer(true);
    EXPECT_EQ(form->buttonText(), QStringLiteral("60s"));
    EXPECT_FALSE(form->buttonEnabled());
    // The steps of 1, 58 and 1 seconds add up to the full 60: the text goes from 60s to 59s to 1s,
    // and at zero the button is usable again.
    clock.advance(1s);
    EXPECT_EQ(form->buttonText(), QStringLiteral("59s"));
    clock.advance(58s);
    EXPECT_EQ(form->buttonText(), QStringLiteral("1s"));
    clock.advance(1s);
    EXPECT_EQ(form->buttonText(), QStringLiteral("获取验证码"));
    EXPECT_TRUE(form->buttonEnabled());
}

TEST_F(AuthCodeFormTest, APreparationThatSaysNoEndsTheRequestQuietly)
{
    // The refusal comes first because it starts no countdown, which lets the same form run the
    // second round.
    for (const bool ready : { false, true }) {
        SCOPED_TRACE(ready);
        // Gets past the interval that the previous round's request started.
        clock.advance(500ms);
        prepared.emplace();
        request();
        EXPECT_TRUE(form->sending());
        EXPECT_TRUE(sentPhones.isEmpty()) << "nothing is sent before the preparation answered";
        prepared->complete(ready);
        if (!ready) {
            testsupport::runUntil([&] { return !form->sending(); }, 3s);
            EXPECT_TRUE(sentPhones.isEmpty());
            EXPECT_EQ(form->countdown(), 0);
            continue;
        }
        testsupport::runUntil([&] { return !sentPhones.isEmpty(); }, 3s);
        answer(true);
        EXPECT_EQ(form->countdown(), 60);
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(AuthCodeFormTest, InsideTheRequestTheCodeStaysBeingSentUntilTheCountdownEnds)
{
    form = std::make_unique<AuthCodeForm>(clock, AuthCodeForm::Options { .countdownInsideRequest = true });
    request();
    // Completed directly, since answer() would wait for sending() to end and here that takes the
    // whole countdown.
    verdict.complete(true);
    testsupport::runUntil([&] { return form->countdown() == 60; }, 3s);
    EXPECT_TRUE(form->sending());
    clock.advance(59s);
    EXPECT_TRUE(form->sending());
    EXPECT_EQ(form->buttonText(), QStringLiteral("1s"));
    clock.advance(1s);
    // The clock step ends the countdown, but the waiting request still needs the event loop to
    // finish.
    testsupport::runUntil([&] { return !form->sending(); }, 3s);
    EXPECT_TRUE(form->buttonEnabled());
    EXPECT_EQ(form->buttonText(), QStringLiteral("获取验证码"));
}

TEST_F(AuthCodeFormTest, AFormGoneWhileAStepWaitsCallsNoFurtherStep)
{
    prepared.emplace();
    request();
    // The steps capture the fixture and not the form, so the preparation can still be completed
    // after the form is gone.
    form.reset();
    prepared->complete(true);
    testsupport::runUntilSettled();
    EXPECT_TRUE(sentPhones.isEmpty());

    // Gone during the send: the answer is dropped without touching the form.
    form = std::make_unique<AuthCodeForm>(clock);
    // Takes the preparation out of the next steps(), so that the request goes straight to the send
    // and waits there.
    prepared.reset();
    request();
    form.reset();
    verdict.complete(true);
    testsupport::runUntilSettled();
    // The one entry is the send made before the form went away.
    EXPECT_EQ(sentPhones.size(), 1);
}

TEST_F(AuthCodeFormTest, AFailingSendClearsTheSendingFlag)
{
    AuthCodeForm::Steps failing;
    // The unreachable co_return makes this lambda a coroutine. Without it the exception would
    // leave the call itself instead of the awaited task. The other steps stay unset, which the
    // form accepts.
    failing.send = [](QString) -> QCoro::Task<bool> {
        throw std::runtime_error("offline");
        co_return true;
    };
    form->requestCode(kCodeFormPhone, std::move(failing));
    testsupport::runUntilSettled();
    EXPECT_FALSE(form->sending());
    EXPECT_EQ(form->countdown(), 0);
}

TEST(AuthCodeFormChecksTest, ReportTheFirstFailingCheckInTheScreensOwnWords)
{
    const AuthPasswordTexts setup { QStringLiteral("密码至少8位，且必须包含字母和数字"),
        QStringLiteral("两次输入的密码不一致") };
    const AuthPasswordTexts recovery { setup.weak, QStringLiteral("两次密码不一致") };
    const AuthPasswordTexts change { QStringLiteral("新密码至少8位，且必须包含字母和数字"),
        QStringLiteral("两次输入的新密码不一致") };
    struct Case {
        const char *name;
        QString password, confirmation;
        const AuthPasswordTexts *texts;
        // Empty means that the pair is accepted.
        std::optional<QString> failure;
    };
    const std::vector<Case> cases = {
        { "letters only", QStringLiteral("abcdefgh"), QStringLiteral("abcdefgh"), &setup, setup.weak },
        { "seven long", QStringLiteral("abc1234"), QStringLiteral("abc1234"), &change, change.weak },
        // As typed: a trailing space makes the confirmation differ.
        { "trailing space", QStringLiteral("Secret123 "), QStringLiteral("Secret123"), &setup, setup.mismatch },
        { "recovery wording", QStringLiteral("Secret123"), QStringLiteral("Secret124"), &recovery, recovery.mismatch },
        { "change wording", QStringLiteral("Secret123"), QString(), &change, change.mismatch },
        { "weak before mismatch", QStringLiteral("short1"), QStringLiteral("other"), &recovery, recovery.weak },
        { "accepted", QStringLiteral("Secret123"), QStringLiteral("Secret123"), &setup, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The strength check comes first: "short1" against "other" breaks both rules and reports
        // the weak text.
        EXPECT_EQ(AuthCodeForm::passwordFailure(c.password, c.confirmation, *c.texts), c.failure);
    }

    // Both inputs are wrong, ten digits and a five-digit code, and the phone is reported. The next
    // check has six characters with a letter among them, so length alone is not enough for a code.
    EXPECT_EQ(AuthCodeForm::phoneAndCodeFailure(QStringLiteral("1380013800"), QStringLiteral("12345")),
        QStringLiteral("请输入正确的手机号"));
    EXPECT_EQ(
        AuthCodeForm::phoneAndCodeFailure(kCodeFormPhone, QStringLiteral("12a456")), QStringLiteral("请输入6位验证码"));
    EXPECT_EQ(AuthCodeForm::phoneAndCodeFailure(kCodeFormPhone, QStringLiteral("123456")), std::nullopt);
}

} // namespace
