/*
 * Checks how login attempts are shared and replaced. A started attempt receives an epoch number
 * and stays in flight until its task ends; meanwhile other callers can await the same run through
 * join, and mustRestartFor compares a new request with the running one. The tests hold an attempt
 * open with a completer, look at the state, then complete the gate and let the tasks finish.
 */
#include "services/im/im_login_attempts.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using Request = ImLoginAttempts::Request;

QCoro::Task<void> markAttemptDone(QCoro::Task<void> task, bool *done)
{
    // Sets the flag only when the awaited task ends normally; an exception skips the assignment
    // and leaves it false.
    co_await std::move(task);
    *done = true;
}

TEST(ImLoginAttemptsTest, ACallerWhileAnAttemptRunsJoinsItAndTheNextOneStartsUnderANewEpoch)
{
    ImLoginAttempts attempts;
    Completer<void> gate;
    QList<qint64> epochs;
    const auto attempt = [&](qint64 epoch) -> QCoro::Task<void> {
        epochs << epoch;
        co_await gate.future();
    };
    bool firstDone = false;
    bool joinedDone = false;
    auto first = markAttemptDone(attempts.start(Request { 1, 0, false, false, false }, attempt), &firstDone);
    EXPECT_TRUE(attempts.running());
    EXPECT_TRUE(attempts.runsFor(1));
    EXPECT_FALSE(attempts.runsFor(2));
    auto joined = markAttemptDone(attempts.join(), &joinedDone);
    gate.complete();
    testsupport::runUntil([&] { return firstDone && joinedDone; });
    EXPECT_FALSE(attempts.running());
    EXPECT_EQ(epochs, (QList<qint64> { 1 }));

    // Nothing in flight: joining ends at once and starts nothing.
    testsupport::runTask(attempts.join());
    // Renewing uses up a number without running anything: the first attempt had 1, renewEpoch
    // moves on to 2, so the next start runs under 3.
    attempts.renewEpoch();
    testsupport::runTask(attempts.start(Request {}, [&](qint64 epoch) -> QCoro::Task<void> {
        epochs << epoch;
        co_return;
    }));
    EXPECT_EQ(epochs, (QList<qint64> { 1, 3 }));
    EXPECT_EQ(attempts.epoch(), 3);
}

TEST(ImLoginAttemptsTest, ACallerRestartsOnlyWhenTheRunningAttemptDoesNotFitIt)
{
    struct Case {
        const char *name;
        Request running;
        Request asked;
        bool restart;
    };
    const Case cases[] = {
        { "the same plain login", { 1, 0, false, false, false }, { 1, 0, false, false, false }, false },
        { "another session", { 1, 0, false, false, false }, { 2, 0, false, false, false }, true },
        { "another credential", { 1, 0, false, false, false }, { 1, 1, false, false, false }, true },
        { "a new ticket over a plain login", { 1, 0, false, false, false }, { 1, 0, true, false, false }, true },
        { "a new ticket over a recovery", { 1, 0, false, true, false }, { 1, 0, true, false, false }, false },
        { "a new ticket over a forced one", { 1, 0, true, false, false }, { 1, 0, true, false, false }, false },
        { "a new ticket over one that may be prefetched", { 1, 0, true, false, true }, { 1, 0, true, false, false },
            true },
        { "a prefetched ticket over one that may be prefetched", { 1, 0, true, false, true },
            { 1, 0, true, false, true }, false },
        { "a plain login over a forced one", { 1, 0, true, false, true }, { 1, 0, false, true, false }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ImLoginAttempts attempts;
        Completer<void> gate;
        // The gate keeps this attempt in flight while mustRestartFor is asked, since the answer
        // depends on the running request. Each case gets its own attempts object, so no request of
        // an earlier case can influence it.
        auto running = attempts.start(c.running, [&](qint64) { return gate.future(); });
        EXPECT_EQ(attempts.mustRestartFor(c.asked), c.restart);
        gate.complete();
        testsupport::runTask(std::move(running));
    }
}

} // namespace
