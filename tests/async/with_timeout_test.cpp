/*
 * Checks the race between a piece of work and a time limit, from both sides and at the zero limit.
 * Most cases use a fake clock, so time passes only through advance(), and the loop is then driven
 * to deliver what fell due. The one-second limit given to runUntil is separate from the limit
 * under test.
 */
#include "async/with_timeout.h"

#include "async/completer.h"
#include "async/event_loop.h"
#include "outcome_recorder.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <chrono>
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
    // The guard runs on a return, on an exception, and also if the suspended coroutine is
    // destroyed. A false flag therefore shows that the work is still alive, not just unfinished.
    const auto reachEnd = qScopeGuard([ended] { *ended = true; });
    co_return co_await gate.future();
}

} // namespace

TEST(WithTimeoutTest, TimesOutWhileTheWorkRunsOnHarmlessly)
{
    // Both late endings are tried, since a late exception and a late value take different paths
    // through the abandoned work.
    for (const bool workFails : { false, true }) {
        SCOPED_TRACE(workFails ? "work fails late" : "work succeeds late");
        testsupport::FakeClock clock;
        Completer<int> gate;
        auto ended = std::make_shared<bool>(false);
        const auto outcome = observe(withTimeout(gatedTimedWork(gate, ended), clock, 20ms, QStringLiteral("login")));
        // Stops one millisecond short of the limit, so 19 + 1 = 20 pins down the exact moment of
        // the time-out.
        clock.advance(19ms);
        drainEvents();
        EXPECT_FALSE(outcome->done);
        clock.advance(1ms);
        runUntil([&] { return outcome->done; }, 1s);
        EXPECT_TRUE(outcome->failedWith<TimeoutError>());
        EXPECT_EQ(outcome->message(), "login timed out after 20 ms");
        EXPECT_FALSE(*ended);

        if (workFails)
            gate.fail(std::runtime_error("too late"));
        else
            gate.complete(1);
        // Waits for the work itself, because the outcome was already done at the time-out.
        runUntil([&] { return *ended; }, 1s);
        drainEvents();
        EXPECT_FALSE(outcome->value.has_value());
    }
}

TEST(WithTimeoutTest, WorkThatEndsFirstGivesItsOutcome)
{
    testsupport::FakeClock clock;
    Completer<int> gate;
    auto ended = std::make_shared<bool>(false);
    const auto value = observe(withTimeout(gatedTimedWork(gate, ended), clock, 30ms));
    // Posted rather than called here, so the work completes from within the loop while withTimeout
    // is waiting. The lambda is mutable so that complete() can be called on a captured copy that
    // is not const.
    postToLoop(nullptr, [gate]() mutable { gate.complete(3); });
    runUntil([&] { return value->done; }, 1s);
    EXPECT_EQ(value->value, 3);

    Completer<int> failing;
    const auto error = observe(withTimeout(failing.future(), clock, 30ms));
    failing.fail(std::invalid_argument("bad reply"));
    runUntil([&] { return error->done; }, 1s);
    EXPECT_TRUE(error->failedWith<std::invalid_argument>());

    // The timers are gone with their waits: nothing fires afterwards.
    EXPECT_EQ(clock.pendingTimerCount(), 0);
    // An hour is far past both 30 ms limits, so a leftover timer would fall due here.
    clock.advance(1h);
    testsupport::runUntilIdle();
    EXPECT_EQ(value->value, 3);
    EXPECT_TRUE(error->failedWith<std::invalid_argument>());
}

TEST(WithTimeoutTest, FinishedWorkIsReadyAtOnceEvenWithNoTime)
{
    testsupport::FakeClock clock;
    Completer<int> done;
    done.complete(8);
    const auto outcome = observe(withTimeout(done.future(), clock, 0ms));
    // Checked before the loop runs: finished work must win over a limit of zero without a
    // suspension.
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->value, 8);
    EXPECT_EQ(clock.pendingTimerCount(), 0);
}

TEST(WithTimeoutTest, SystemClockFormTimesOutOnARealTimer)
{
    // The form without a clock waits on the system clock; a zero limit falls due on the next turn of the loop.
    Completer<int> never;
    const auto outcome = observe(withTimeout(never.future(), 0ms, QStringLiteral("probe")));
    // Even a zero limit must not time out inside the call; the result comes once the loop runs.
    EXPECT_FALSE(outcome->done);
    runUntil([&] { return outcome->done; }, 1s);
    EXPECT_TRUE(outcome->failedWith<TimeoutError>());
}
