/*
 * Checks that one coroutine run can serve several waiters, handing the same value or exception to
 * each. A gate holds the run open so that waiters can join before it settles, and a shared counter
 * shows how often the body began. The waiters are set up first, then the gate is settled and the
 * loop is driven until the last one is done.
 */
#include "async/shared_task.h"

#include "async/completer.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using asynctest::observe;
using testsupport::runUntil;

namespace {

// Counts its starts and waits for the gate.
QCoro::Task<int> gatedRun(Completer<int> gate, std::shared_ptr<int> starts)
{
    ++*starts;
    // Both parameters are taken by value, so the suspended coroutine owns its copies and outlives
    // the caller's scope.
    co_return co_await gate.future();
}

} // namespace

TEST(SharedTaskTest, EveryWaiterGetsTheOneRunsValue)
{
    Completer<int> gate;
    auto starts = std::make_shared<int>(0);
    const SharedTask<int> shared(gatedRun(gate, starts));
    std::vector outcomes { observe(shared.wait()), observe(shared.wait()), observe(shared.wait()) };
    EXPECT_FALSE(shared.isFinished());

    gate.complete(5);
    runUntil([&] { return outcomes.back()->done; });
    EXPECT_TRUE(shared.isFinished());
    EXPECT_EQ(*starts, 1);
    for (const auto &outcome : outcomes)
        EXPECT_EQ(outcome->value, 5);
    // Waiting on a finished run gives its value again, at once.
    EXPECT_EQ(observe(shared.wait())->value, 5);
}

TEST(SharedTaskTest, EveryWaiterGetsTheOneRunsException)
{
    Completer<int> gate;
    const SharedTask<int> shared(gatedRun(gate, std::make_shared<int>(0)));
    std::vector outcomes { observe(shared.wait()), observe(shared.wait()) };
    gate.fail(std::runtime_error("run failed"));
    runUntil([&] { return outcomes.back()->done; });
    for (const auto &outcome : outcomes)
        EXPECT_EQ(outcome->message(), "run failed");
}

TEST(SharedTaskTest, RunGoesOnForItsWaitersWhenTheHandleIsGone)
{
    Completer<int> gate;
    std::shared_ptr<asynctest::Outcome<int>> outcome;
    {
        // The handle dies with the run still suspended, so the outcome can arrive only if the run
        // and its waiter keep the needed state alive themselves.
        const SharedTask<int> shared(gatedRun(gate, std::make_shared<int>(0)));
        outcome = observe(shared.wait());
    }
    gate.complete(9);
    runUntil([&] { return outcome->done; });
    EXPECT_EQ(outcome->value, 9);
}
