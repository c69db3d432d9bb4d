/*
 * Checks that callers arriving during a run join it, and that a finished or failed run is
 * forgotten so the next call starts afresh. Each test makes its calls while the gate is closed,
 * settles the gate, drives the loop until the outcomes are done, and compares the start counter
 * with the number of rounds.
 */
#include "async/single_flight.h"

#include "async/completer.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

using asynctest::observe;
using testsupport::runUntil;

namespace {

// Holds the flight, the gate and the counter of one test. A new round needs a fresh gate, assigned
// after the previous outcomes are done and before the next call to run().
class SingleFlightTest : public ::testing::Test {
protected:
    // Each start counts itself and waits for the gate of the current round.
    SingleFlight<QString>::Start starter()
    {
        // The gate is read when the start is invoked, not when starter() is called. The lambda
        // captures this, so it must be invoked while the fixture lives.
        return [this]() -> QCoro::Task<QString> { return gatedRun(m_gate, m_starts); };
    }

    // Static and given copies, so a suspended run does not touch the fixture, and replacing m_gate
    // leaves it on its own gate.
    static QCoro::Task<QString> gatedRun(Completer<QString> gate, std::shared_ptr<int> starts)
    {
        ++*starts;
        co_return co_await gate.future();
    }

    std::vector<std::shared_ptr<asynctest::Outcome<QString>>> runThree()
    {
        return { observe(m_flight.run(starter())), observe(m_flight.run(starter())), observe(m_flight.run(starter())) };
    }

    static void waitAll(const std::vector<std::shared_ptr<asynctest::Outcome<QString>>> &outcomes)
    {
        // Checks every outcome, so no order of delivery among the joined callers is assumed.
        runUntil([&] {
            for (const auto &outcome : outcomes) {
                if (!outcome->done)
                    return false;
            }
            return true;
        });
    }

    SingleFlight<QString> m_flight;
    Completer<QString> m_gate;
    std::shared_ptr<int> m_starts = std::make_shared<int>(0);
};

} // namespace

TEST_F(SingleFlightTest, ConcurrentCallersShareOneStartAndTheNextCallStartsAgain)
{
    const auto first = runThree();
    EXPECT_EQ(*m_starts, 1);
    EXPECT_TRUE(m_flight.isRunning());

    m_gate.complete(QStringLiteral("令牌"));
    waitAll(first);
    EXPECT_FALSE(m_flight.isRunning());
    for (const auto &outcome : first)
        EXPECT_EQ(outcome->value, QStringLiteral("令牌"));

    // The old gate is already settled and would let the second round finish without waiting.
    m_gate = Completer<QString>();
    const auto second = runThree();
    EXPECT_EQ(*m_starts, 2);
    m_gate.complete(QStringLiteral("新令牌"));
    waitAll(second);
    for (const auto &outcome : second)
        EXPECT_EQ(outcome->value, QStringLiteral("新令牌"));
}

TEST_F(SingleFlightTest, FailureReachesEveryJoinedCallerAndIsForgotten)
{
    const auto outcomes = runThree();
    m_gate.fail(std::runtime_error("refresh failed"));
    waitAll(outcomes);
    EXPECT_FALSE(m_flight.isRunning());
    for (const auto &outcome : outcomes)
        EXPECT_EQ(outcome->message(), "refresh failed");

    m_gate = Completer<QString>();
    const auto retry = observe(m_flight.run(starter()));
    // One start for the three joined callers and one for the retry make 2; a remembered failure
    // would leave it at 1.
    EXPECT_EQ(*m_starts, 2);
    m_gate.complete(QStringLiteral("ok"));
    waitAll({ retry });
    EXPECT_EQ(retry->value, QStringLiteral("ok"));
}

TEST_F(SingleFlightTest, StartThatThrowsReachesItsCallerOnly)
{
    // Not a coroutine, so the exception leaves the call itself and there is no task to share.
    const auto failed = observe(m_flight.run([]() -> QCoro::Task<QString> { throw std::logic_error("no start"); }));
    // No loop has run yet: the failure must be delivered synchronously. The assertion stops the
    // test here if it was not.
    ASSERT_TRUE(failed->done);
    EXPECT_TRUE(failed->failedWith<std::logic_error>());
    EXPECT_FALSE(m_flight.isRunning());

    const auto next = observe(m_flight.run(starter()));
    EXPECT_TRUE(m_flight.isRunning());
    m_gate.complete(QStringLiteral("ok"));
    waitAll({ next });
    EXPECT_EQ(next->value, QStringLiteral("ok"));
}

TEST_F(SingleFlightTest, JoinedCallersGetTheValueAfterTheHolderIsGone)
{
    std::vector<std::shared_ptr<asynctest::Outcome<QString>>> outcomes;
    {
        // A local flight instead of m_flight, so that it can be destroyed while both callers are
        // still waiting.
        SingleFlight<QString> flight;
        outcomes = { observe(flight.run(starter())), observe(flight.run(starter())) };
    }
    m_gate.complete(QStringLiteral("仍然送达"));
    waitAll(outcomes);
    EXPECT_EQ(*m_starts, 1);
    for (const auto &outcome : outcomes)
        EXPECT_EQ(outcome->value, QStringLiteral("仍然送达"));
}
