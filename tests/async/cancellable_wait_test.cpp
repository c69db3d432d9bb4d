/*
 * Covers waiting for a task with a way to give up early. Cancelling the token ends the wait with
 * CancelledError but leaves the underlying work running, and work that finishes first passes its
 * result through. A Completer acts as the gate that decides when the work may end, and observe
 * records what the wait produced.
 */
#include "async/cancellable_wait.h"

#include "async/cancel_token.h"
#include "async/cancelled_error.h"
#include "async/completer.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using asynctest::observe;
using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// Sets the flag when the coroutine's frame unwinds, whether by returning, by an exception or by
// being destroyed early. A false flag after a cancel therefore proves that the work is still
// suspended and wasn't thrown away.
QCoro::Task<int> gatedWork(Completer<int> gate, std::shared_ptr<bool> ended)
{
    const auto reachEnd = qScopeGuard([ended] { *ended = true; });
    co_return co_await gate.future();
}

} // namespace

TEST(CancellableWaitTest, CancelGivesUpAtOnceWhileTheWorkRunsOn)
{
    Completer<int> gate;
    auto ended = std::make_shared<bool>(false);
    const auto token = CancelToken::create();
    const auto outcome = observe(cancellableWait(gatedWork(gate, ended), token));
    // Gives the loop a chance to run, so a wait that ended too early would be caught here.
    drainEvents();
    EXPECT_FALSE(outcome->done);

    token->cancel(QStringLiteral("page closed"));
    runUntil([&] { return outcome->done; }, 1s);
    EXPECT_TRUE(outcome->failedWith<CancelledError>());
    EXPECT_EQ(outcome->message(), "cancelled: page closed");
    EXPECT_FALSE(*ended);

    gate.complete(1);
    // The abandoned work still reaches its end once the gate opens, and its value must not
    // overwrite the recorded cancellation.
    runUntil([&] { return *ended; }, 1s);
    drainEvents();
    EXPECT_FALSE(outcome->value.has_value());
}

TEST(CancellableWaitTest, TokenCancelledAlreadyThrowsAtOnce)
{
    Completer<int> gate;
    auto ended = std::make_shared<bool>(false);
    const auto token = CancelToken::create();
    token->cancel(QStringLiteral("earlier"));
    const auto outcome = observe(cancellableWait(gatedWork(gate, ended), token));
    // Checked without running the event loop, so the exception has to come out synchronously.
    ASSERT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->failedWith<CancelledError>());
    // The work was started by its caller; it still runs to its end.
    gate.complete(1);
    runUntil([&] { return *ended; }, 1s);
    EXPECT_THROW(token->throwIfCancelled(), CancelledError);
}

TEST(CancellableWaitTest, WorkThatEndsFirstGivesItsOutcome)
{
    for (const bool withToken : { true, false }) {
        SCOPED_TRACE(withToken ? "token" : "no token");
        Completer<int> gate;
        // A null token is allowed and means that the wait can't be cancelled.
        const auto token = withToken ? CancelToken::create() : CancelTokenPtr();
        const auto outcome = observe(cancellableWait(gate.future(), token));
        gate.complete(6);
        runUntil([&] { return outcome->done; }, 1s);
        EXPECT_EQ(outcome->value, 6);
        if (token) {
            // Finishing the wait must leave the token uncancelled, since the same token may serve
            // other waits.
            EXPECT_NO_THROW(token->throwIfCancelled());
            token->cancel(); // after the wait ended: no effect on it
            drainEvents();
            EXPECT_EQ(outcome->value, 6);
        }
    }
}
