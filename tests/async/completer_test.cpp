/*
 * Tests a one-shot result that several coroutines can await. Copies of a Completer share one
 * state, the first complete or fail settles it, and later attempts are ignored. Awaiters resume on
 * a later turn of the event loop, so tests settle first and then spin the loop until the recorded
 * outcomes are done. A future taken after settling is ready without a turn.
 */
#include "async/completer.h"

#include "async/cancelled_error.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <memory>
#include <stdexcept>

using asynctest::observe;
using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// Accepts both value and void completers, as it looks just at done; a failed outcome counts as
// finished too.
template<typename T, std::size_t N> bool allDone(const std::array<std::shared_ptr<asynctest::Outcome<T>>, N> &outcomes)
{
    for (const auto &outcome : outcomes) {
        if (!outcome->done)
            return false;
    }
    return true;
}

} // namespace

TEST(CompleterTest, EveryAwaiterGetsTheValueAndTheFirstSettleWins)
{
    Completer<QString> completer;
    // Three separate futures from one completer, each with its own recorder, so a result handed to
    // just one of them would show.
    const std::array awaiters { observe(completer.future()), observe(completer.future()), observe(completer.future()) };
    drainEvents();
    EXPECT_FALSE(completer.isCompleted());
    EXPECT_FALSE(allDone(awaiters));

    completer.complete(QStringLiteral("第一"));
    EXPECT_TRUE(completer.isCompleted());
    // Nobody runs inside complete(): awaiters resume on the next turn of the loop.
    for (const auto &awaiter : awaiters)
        EXPECT_FALSE(awaiter->done);

    // Both calls come before the awaiters have resumed, the moment when a late settle could most
    // easily replace the first value.
    completer.complete(QStringLiteral("第二"));
    completer.fail(std::runtime_error("late"));
    runUntil([&] { return allDone(awaiters); });
    for (const auto &awaiter : awaiters) {
        ASSERT_TRUE(awaiter->value.has_value()) << awaiter->message();
        EXPECT_EQ(*awaiter->value, QStringLiteral("第一"));
    }

    // A future taken after settling is ready at once.
    const auto late = observe(completer.future());
    EXPECT_TRUE(late->done);
    EXPECT_EQ(late->value, QStringLiteral("第一"));
}

TEST(CompleterTest, EveryAwaiterGetsTheExceptionAndLaterSettlesAreIgnored)
{
    Completer<int> completer;
    const Completer<int> copy = completer; // copies share the outcome
    // One of the futures comes from the copy although the original is settled below, which proves
    // that the state is shared.
    const std::array awaiters { observe(completer.future()), observe(copy.future()), observe(completer.future()) };

    completer.fail(std::invalid_argument("boom"));
    completer.complete(7);
    completer.fail(std::runtime_error("second"));
    EXPECT_TRUE(copy.isCompleted());
    runUntil([&] { return allDone(awaiters); });
    for (const auto &awaiter : awaiters) {
        // The exception keeps its concrete type on the way to each awaiter, and isn't reduced to a
        // general error.
        EXPECT_TRUE(awaiter->failedWith<std::invalid_argument>());
        EXPECT_EQ(awaiter->message(), "boom");
        EXPECT_FALSE(awaiter->value.has_value());
    }
}

TEST(CompleterTest, VoidCompleterResumesEveryAwaiter)
{
    Completer<void> completer;
    const std::array awaiters { observe(completer.future()), observe(completer.future()) };
    completer.complete();
    runUntil([&] { return allDone(awaiters); });
    for (const auto &awaiter : awaiters)
        EXPECT_TRUE(awaiter->value.has_value());
}

TEST(CompleterTest, NullErrorStillFails)
{
    Completer<int> completer;
    // A null exception_ptr can't be rethrown, so the completer has to put a real error in its
    // place. Otherwise the awaiter would see neither a value nor a failure.
    completer.fail(std::exception_ptr());
    const auto outcome = observe(completer.future());
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->failedWith<std::runtime_error>());
}

TEST(CompleterTest, DroppingEveryCopyUnsettledCancelsTheAwaiters)
{
    // Declared outside the inner scope because it must outlive the completer, which is the last
    // one able to settle the future.
    std::shared_ptr<asynctest::Outcome<int>> outcome;
    {
        Completer<int> completer;
        // The waiting future doesn't count as a holder that could still settle the result. When
        // the block ends the awaiter gets CancelledError instead of hanging forever.
        outcome = observe(completer.future());
    }
    runUntil([&] { return outcome->done; });
    EXPECT_TRUE(outcome->failedWith<CancelledError>());
}

TEST(CompleterTest, CompleteFromTakesTheTaskOutcome)
{
    Completer<int> gate;
    Completer<int> follower;
    // Called while the gate is still open, so the follower must settle later, when the task ends,
    // and not at the time of this call.
    follower.completeFrom(gate.future());
    const auto outcome = observe(follower.future());
    gate.complete(42);
    runUntil([&] { return outcome->done; });
    EXPECT_EQ(outcome->value, 42);
}
