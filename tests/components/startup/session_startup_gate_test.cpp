/*
 * Drives the startup gate with scripted load results and a fake clock, then checks which errors
 * count as format errors. A gate starts loading as soon as it is built, makes up to three tries
 * with pauses of 500 ms and 1000 ms, and ends with either the loaded view alone or a failure page
 * offering retry and sometimes reset. Test and gate share the scripts through shared pointers, so
 * a test can change what the next try does while the gate is alive. Events are drained after each
 * step of the clock so that a waiting try can go on.
 */
#include "components/startup/session_startup_gate.h"

#include "async/completer.h"
#include "components/startup/nuvo_gate_app.h"
#include "components/startup/startup_format_errors.h"
#include "platform/logging/log_recorder.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// The two failures differ in the error thrown: failure is a plain runtime_error, formatFailure a
// ClientError about the session format, which is the kind that can lead to the reset offer.
enum class Outcome { success, failure, formatFailure };

// What the loader does on each try, in order; the last entry repeats.
struct Script {
    std::deque<Outcome> outcomes;
    int calls = 0;
    std::optional<Completer<void>> hold; // when set, the next try waits for it
    // Watches the view without owning it, so a test can tell whether the gate shows this very
    // widget or it has been deleted.
    QPointer<QWidget> lastView;
};

// The script is taken by value, so the coroutine keeps it alive through a wait even if the gate
// that started the load is destroyed meanwhile.
QCoro::Task<std::unique_ptr<QWidget>> scriptedLoad(std::shared_ptr<Script> script)
{
    // Counted before any wait, so calls gives the tries started, not the tries finished.
    ++script->calls;
    if (script->hold) {
        // Takes the future and clears hold before waiting, so only this try is held and later ones
        // run straight through. The test releases it through its own copy of the completer.
        auto waiting = script->hold->future();
        script->hold.reset();
        co_await std::move(waiting);
    }
    // The deque must not be empty. Its last entry is never removed: {failure} fails on every try,
    // while {failure, failure, success} succeeds from the third try on.
    const Outcome outcome = script->outcomes.front();
    if (script->outcomes.size() > 1)
        script->outcomes.pop_front();
    if (outcome == Outcome::failure)
        throw std::runtime_error("offline");
    if (outcome == Outcome::formatFailure)
        throw ClientError::sessionFormat(QStringLiteral("Unsupported session snapshot"));
    auto view = std::make_unique<QLabel>(QStringLiteral("应用"));
    // Noted before ownership moves to the caller, since view is empty after that.
    script->lastView = view.get();
    co_return view;
}

struct ResetScript {
    int calls = 0;
    bool fail = false;
};

// A successful reset rewrites the script so that the load after it succeeds. A failing one throws
// first, which leaves the loader's outcomes as they were.
QCoro::Task<void> scriptedReset(std::shared_ptr<ResetScript> reset, std::shared_ptr<Script> script)
{
    ++reset->calls;
    if (reset->fail)
        throw std::runtime_error("keychain locked");
    script->outcomes = {Outcome::success};
    co_return;
}

class SessionStartupGateTest : public ::testing::Test {
protected:
    // The outcomes must be set before this call, because the first try has already started when it
    // returns. The lambdas copy the shared pointers and not the fixture, so putting a new script
    // in the fixture later does not affect a gate built earlier. Without withReset the gate gets
    // an empty action.
    std::unique_ptr<SessionStartupGate> makeGate(bool withReset)
    {
        SessionStartupGate::ResetAction reset;
        if (withReset)
            reset = [r = resetScript, s = script] { return scriptedReset(r, s); };
        auto gate = std::make_unique<SessionStartupGate>([s = script] { return scriptedLoad(s); }, reset,
            NuvoTheme::light(), QStringLiteral("暂时无法确认登录或协议状态，请联网后重试"), clock);
        testsupport::drainEvents();
        return gate;
    }

    // Runs the pauses of a whole failing series.
    void runPauses()
    {
        // Three tries have two pauses between them. The drain in the middle lets the second try
        // fail and begin its own pause before the clock moves again.
        clock.advance(500ms);
        testsupport::drainEvents();
        clock.advance(1000ms);
        testsupport::drainEvents();
    }

    // Gives null when the page has no such button, which is how the tests see that reset is not
    // offered.
    static QPushButton *button(SessionStartupGate &gate, const char *name)
    {
        return gate.findChild<QPushButton *>(QString::fromLatin1(name));
    }

    testsupport::FakeClock clock;
    std::shared_ptr<Script> script = std::make_shared<Script>();
    std::shared_ptr<ResetScript> resetScript = std::make_shared<ResetScript>();
};

TEST_F(SessionStartupGateTest, SucceedsOnTheThirdTryAfterGrowingPausesAndLogsEachTry)
{
    LogRecorder log;
    script->outcomes = {Outcome::failure, Outcome::failure, Outcome::success};
    auto gate = makeGate(true);
    EXPECT_EQ(script->calls, 1);
    EXPECT_TRUE(gate->isLoading());
    ASSERT_NE(gate->gateApp(), nullptr);
    EXPECT_NE(gate->findChild<QWidget *>(QStringLiteral("startup-gate-spinner")), nullptr);

    // Each pause is tested from both sides: still one try at 499 ms and a second at 500 ms, then
    // nothing new for 999 ms and the third try 1 ms later.
    clock.advance(499ms);
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 1);
    clock.advance(1ms);
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 2);
    clock.advance(999ms);
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 2);
    clock.advance(1ms);
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 3);

    ASSERT_NE(gate->child(), nullptr);
    // The gate takes over the widget the loader made and becomes its parent.
    EXPECT_EQ(gate->child(), script->lastView.data());
    EXPECT_EQ(gate->child()->parentWidget(), gate.get());
    EXPECT_FALSE(gate->isLoading());
    EXPECT_EQ(gate->gateApp(), nullptr); // the view is shown alone

    const QStringList lines = log.lines(QStringLiteral("nuvo.startup"));
    ASSERT_EQ(lines.size(), 3);
    const QStringList outcomes {QStringLiteral("failure"), QStringLiteral("failure"), QStringLiteral("success")};
    const QRegularExpression shape(QStringLiteral(
        R"(^local_restore attempt=(\d) elapsed_ms=(\d+) outcome=(\w+) seq=(\d+) time=\S+Z$)"));
    // -1 stands for no earlier line. Only the step of one between neighbouring lines is checked,
    // so the sequence may start at any number.
    qint64 previousSequence = -1;
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const auto match = shape.match(lines[i]);
        ASSERT_TRUE(match.hasMatch());
        EXPECT_EQ(match.captured(1).toInt(), i + 1);
        EXPECT_EQ(match.captured(3), outcomes[i]);
        const qint64 sequence = match.captured(4).toLongLong();
        if (previousSequence >= 0) {
            EXPECT_EQ(sequence, previousSequence + 1);
        }
        previousSequence = sequence;
    }

    // Once the view exists the loader never runs again.
    gate->retry();
    gate->onResumed();
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 3);
}

// The last error of the series decides. Two format errors followed by a plain failure offer no
// reset, while a format error on the third try alone does, provided there is an action to run.
TEST_F(SessionStartupGateTest, FailurePageOffersResetOnlyAfterAFormatErrorWithAResetAction)
{
    struct Case {
        const char *name;
        std::deque<Outcome> outcomes;
        bool withReset;
        bool offersReset;
    };
    const std::vector<Case> cases {
        {"plain failures", {Outcome::failure}, true, false},
        {"format error last", {Outcome::failure, Outcome::failure, Outcome::formatFailure}, true, true},
        {"format error without reset action", {Outcome::formatFailure}, false, false},
        {"plain failure after a format error", {Outcome::formatFailure, Outcome::formatFailure, Outcome::failure},
            true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own script so that calls starts from zero, and it has to be in place
        // before makeGate copies the pointer.
        script = std::make_shared<Script>();
        script->outcomes = c.outcomes;
        auto gate = makeGate(c.withReset);
        runPauses();
        EXPECT_EQ(script->calls, 3);
        EXPECT_TRUE(gate->hasFailed());
        EXPECT_FALSE(gate->isLoading());
        ASSERT_NE(gate->gateApp(), nullptr);
        auto *message = gate->findChild<QLabel *>(QStringLiteral("startup-gate-message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), QStringLiteral("暂时无法确认登录或协议状态，请联网后重试"));
        ASSERT_NE(button(*gate, "startup-gate-retry"), nullptr);
        EXPECT_EQ(button(*gate, "startup-gate-retry")->text(), QStringLiteral("重试"));
        QPushButton *reset = button(*gate, "startup-gate-reset");
        EXPECT_EQ(reset != nullptr, c.offersReset);
        if (reset) {
            EXPECT_EQ(reset->text(), QStringLiteral("重新登录"));
        }
        EXPECT_EQ(gate->child(), nullptr);
    }
}

TEST_F(SessionStartupGateTest, TheFailureMessageWrapsAndShowsWholeAtEveryWindowSize)
{
    script->outcomes = {Outcome::formatFailure};
    auto gate = makeGate(true);
    // Shown while the series runs: a gate shown after failing would take it as a return to the foreground.
    gate->show();
    testsupport::drainEvents();
    runPauses();
    ASSERT_TRUE(gate->hasFailed());
    auto *message = gate->findChild<QLabel *>(QStringLiteral("startup-gate-message"));
    auto *reset = button(*gate, "startup-gate-reset");
    ASSERT_NE(message, nullptr);
    ASSERT_NE(reset, nullptr);
    // The same gate is resized through all sizes, so the page has to lay itself out again each
    // time, down to a width of 200 where the text has least room.
    for (const QSize size : {QSize(390, 844), QSize(1600, 1000), QSize(200, 600)}) {
        SCOPED_TRACE(size.width());
        gate->resize(size);
        testsupport::drainEvents();
        // The label's own geometry is relative to its parent, so its corner is mapped into the
        // gate's coordinates before the two rectangles are compared.
        const QRect shown(message->mapTo(gate.get(), QPoint(0, 0)), message->size());
        EXPECT_TRUE(gate->rect().contains(shown));
        // Every line the text needs at the label's width fits in the label.
        const QRect needed = message->fontMetrics().boundingRect(
            QRect(0, 0, message->contentsRect().width(), 10000), Qt::AlignCenter | Qt::TextWordWrap, message->text());
        // The text was measured in a rectangle 10000 high, so only the width limits it. A piece
        // that cannot wrap would make the needed width larger than the label's.
        EXPECT_LE(needed.width(), message->contentsRect().width());
        EXPECT_LE(needed.height(), message->contentsRect().height());
        // The actions sit below the message, not over it.
        EXPECT_GE(button(*gate, "startup-gate-retry")->mapTo(gate.get(), QPoint(0, 0)).y(), shown.bottom());
        EXPECT_GT(reset->mapTo(gate.get(), QPoint(0, 0)).y(), shown.bottom());
    }
}

TEST_F(SessionStartupGateTest, RetryButtonStartsANewSeriesAndIsIgnoredWhileOneRuns)
{
    script->outcomes = {Outcome::failure, Outcome::failure, Outcome::failure, Outcome::success};
    auto gate = makeGate(false);
    gate->retry(); // a series is running
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 1);
    runPauses();
    ASSERT_TRUE(gate->hasFailed());

    // The first series has used up the three failures, so the new one begins with the success and
    // needs no pause: the count goes from 3 to 4.
    button(*gate, "startup-gate-retry")->click();
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 4);
    ASSERT_NE(gate->child(), nullptr);
}

TEST_F(SessionStartupGateTest, ReturnToTheForegroundRetriesOnlyAFailedGate)
{
    script->outcomes = {Outcome::failure};
    script->hold = Completer<void>();
    // Copied before the gate is built, because the first try clears hold as soon as it runs.
    // Completing the copy frees that try, as both share one state.
    Completer<void> release = *script->hold;
    auto gate = makeGate(false);
    // Loading: neither the foreground nor a retry start a second series.
    gate->onResumed();
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 1);
    // Lets the held first try fail, which begins the pauses that runPauses then steps through.
    release.complete();
    testsupport::drainEvents();
    runPauses();
    ASSERT_TRUE(gate->hasFailed());

    // Focus leaving for another program and coming back is not a return to the foreground.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 3);
    // Changed in place, so the loader of the living gate sees it on its next try.
    script->outcomes = {Outcome::success};
    gate->onResumed();
    testsupport::drainEvents();
    EXPECT_EQ(script->calls, 4);
    EXPECT_NE(gate->child(), nullptr);
}

TEST_F(SessionStartupGateTest, FailedResetKeepsTheOfferAndASuccessfulResetLoadsAgain)
{
    script->outcomes = {Outcome::formatFailure};
    auto gate = makeGate(true);
    runPauses();
    ASSERT_NE(button(*gate, "startup-gate-reset"), nullptr);

    // The first click fails and must leave the button on the page, so that the user can try the
    // reset again.
    resetScript->fail = true;
    button(*gate, "startup-gate-reset")->click();
    testsupport::drainEvents();
    EXPECT_EQ(resetScript->calls, 1);
    EXPECT_EQ(script->calls, 3); // no new series after a failed reset
    EXPECT_TRUE(gate->hasFailed());
    ASSERT_NE(button(*gate, "startup-gate-reset"), nullptr);

    resetScript->fail = false;
    // Looked up again, so the test does not depend on the failure page having kept the same
    // button.
    button(*gate, "startup-gate-reset")->click();
    testsupport::drainEvents();
    EXPECT_EQ(resetScript->calls, 2);
    // Three tries from the first series and one from the load that follows the successful reset.
    EXPECT_EQ(script->calls, 4);
    EXPECT_NE(gate->child(), nullptr);
}

TEST_F(SessionStartupGateTest, ResultArrivingAfterTheGateIsGoneIsDropped)
{
    script->outcomes = {Outcome::success};
    script->hold = Completer<void>();
    Completer<void> release = *script->hold;
    auto gate = makeGate(true);
    EXPECT_EQ(script->calls, 1);
    // Destroys the gate while its first try is still waiting. The load goes on after the release
    // and makes a view that no gate is left to take.
    gate.reset();
    release.complete();
    testsupport::drainEvents();
    // The view was made and deleted unseen.
    EXPECT_TRUE(script->lastView.isNull());
}

} // namespace

// Only a format error of the stored session or legal state (and the JSON layer's own) offers to sign in again;
// the other client errors share the type, so the domain and kind decide.
TEST(StartupFormatErrorsTest, RecognisesSessionLegalAndJsonFormatErrorsOnly)
{
    const struct {
        const char *name;
        std::exception_ptr error;
        bool matches;
    } cases[] = {
        {"session format", std::make_exception_ptr(ClientError::sessionFormat(QStringLiteral("x"))), true},
        {"refused consent",
            std::make_exception_ptr(ClientError::sessionFormat(QStringLiteral("Account consent refused: business"))),
            true},
        {"legal format", std::make_exception_ptr(ClientError::legalFormat(QStringLiteral("x"))), true},
        {"json format", std::make_exception_ptr(JsonFormatError("x")), true},
        {"session state", std::make_exception_ptr(ClientError::sessionState(QStringLiteral("x"))), false},
        {"legal state", std::make_exception_ptr(ClientError::legalState(QStringLiteral("x"))), false},
        {"media format", std::make_exception_ptr(ClientError::mediaFormat(QStringLiteral("x"))), false},
        {"plain failure", std::make_exception_ptr(std::runtime_error("x")), false},
        {"nothing", std::exception_ptr(), false},
    };
    // An empty exception_ptr must not be rethrown, so the last row requires matches to deal with
    // having no error at all and answer false.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StartupFormatErrors::matches(c.error), c.matches);
    }
}
