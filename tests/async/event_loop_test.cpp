/*
 * Checks the order in which posted calls and resumed coroutines run on the event loop, and that a
 * posted call is tied to the life of its context object. Both tests post work first, then run the
 * loop and look at the traces left behind.
 */
#include "async/event_loop.h"

#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

using asynctest::observe;
using testsupport::drainEvents;
using testsupport::runUntil;

namespace {

// Logs on both sides of the suspension, so its place among the posted calls can be read from the
// list.
QCoro::Task<void> logAfterTurn(std::shared_ptr<QStringList> log)
{
    log->append(QStringLiteral("before"));
    co_await afterCurrentEvent();
    log->append(QStringLiteral("resumed"));
}

} // namespace

TEST(EventLoopTest, AfterCurrentEventResumesBehindWhatWasQueuedFirst)
{
    auto log = std::make_shared<QStringList>();
    // A null context ties the call to no object, so nothing can drop it before it runs.
    postToLoop(nullptr, [log] { log->append(QStringLiteral("queued first")); });
    const auto outcome = observe(logAfterTurn(log));
    postToLoop(nullptr, [log] { log->append(QStringLiteral("queued after")); });
    // The coroutine runs at once up to its co_await, while the posted calls wait for the loop.
    EXPECT_EQ(*log, QStringList { QStringLiteral("before") });

    runUntil([&] { return log->size() == 4; });
    EXPECT_TRUE(outcome->done);
    EXPECT_EQ(*log,
        (QStringList { QStringLiteral("before"), QStringLiteral("queued first"), QStringLiteral("resumed"),
            QStringLiteral("queued after") }));
}

TEST(EventLoopTest, PostedCallIsDroppedWhenItsContextIsGone)
{
    int calls = 0;
    auto context = std::make_unique<QObject>();
    postToLoop(context.get(), [&calls] { ++calls; });
    postToLoop(context.get(), [&calls] { ++calls; });
    drainEvents();
    EXPECT_EQ(calls, 2);

    // Posted while the context lives but destroyed before the loop runs, so the count has to stay
    // at 2.
    postToLoop(context.get(), [&calls] { ++calls; });
    context.reset();
    drainEvents();
    EXPECT_EQ(calls, 2);
}
