#include "async/with_timeout.h"

#include "async/completer.h"
#include "async/event_loop.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;
using asynctest::observe;
using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// Ends when the gate is settled, and says so.
QCoro::Task<int> gatedTimedWork(Completer<int> gate, std::shared_ptr<bool> ended)
{
    const auto reachEnd = qScopeGuard([ended] { *ended = true; });
    co_return co_await gate.future();
}

} // namespace

TEST(WithTimeoutTest, TimesOutWhileTheWorkRunsOnHarmlessly)
{
    for (const bool workFails : { false, true }) {
        SCOPED_TRACE(workFails ? "work fails late" : "work succeeds late");
        Completer<int> gate;
        auto ended = std::make_shared<bool>(false);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = observe(withTimeout(gatedTimedWork(gate, ended), 20ms, QStringLiteral("login")));
        runUntil([&] { return outcome->done; }, 1s);
        EXPECT_GE(clock.elapsed(), 19);
        EXPECT_TRUE(outcome->failedWith<TimeoutError>());
        EXPECT_EQ(outcome->message(), "login timed out after 20 ms");
        EXPECT_FALSE(*ended);

        if (workFails)
            gate.fail(std::runtime_error("too late"));
        else
            gate.complete(1);
        runUntil([&] { return *ended; }, 1s);
        drainEvents();
        EXPECT_FALSE(outcome->value.has_value());
    }
}

TEST(WithTimeoutTest, WorkThatEndsFirstGivesItsOutcome)
{
    Completer<int> gate;
    auto ended = std::make_shared<bool>(false);
    const auto value = observe(withTimeout(gatedTimedWork(gate, ended), 30ms));
    postToLoop(nullptr, [gate]() mutable { gate.complete(3); });
    runUntil([&] { return value->done; }, 1s);
    EXPECT_EQ(value->value, 3);

    Completer<int> failing;
    const auto error = observe(withTimeout(failing.future(), 30ms));
    // Started after the limits' timers with the same interval, so it fires after any of them would have.
    bool limitPassed = false;
    QTimer::singleShot(30ms, [&limitPassed] { limitPassed = true; });
    failing.fail(std::invalid_argument("bad reply"));
    runUntil([&] { return error->done; }, 1s);
    EXPECT_TRUE(error->failedWith<std::invalid_argument>());

    // The timers are gone with their waits: nothing fires afterwards.
    runUntil([&] { return limitPassed; }, 1s);
    testsupport::runUntilIdle();
    EXPECT_EQ(value->value, 3);
    EXPECT_TRUE(error->failedWith<std::invalid_argument>());
}

TEST(WithTimeoutTest, FinishedWorkIsReadyAtOnceEvenWithNoTime)
{
    Completer<int> done;
    done.complete(8);
    const auto outcome = observe(withTimeout(done.future(), 0ms));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, 8);
}

TEST(WithTimeoutTest, IntervalIsClampedToWhatQTimerHolds)
{
    using asyncdetail::timerInterval;
    EXPECT_EQ(timerInterval(-5ms), 0ms);
    EXPECT_EQ(timerInterval(1500ms), 1500ms);
    EXPECT_EQ(timerInterval(std::chrono::hours(24 * 40)), std::chrono::milliseconds(std::numeric_limits<int>::max()));
}
