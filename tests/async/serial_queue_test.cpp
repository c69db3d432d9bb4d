/*
 * Checks how queued coroutine jobs are started, ordered, failed and cancelled. Jobs write to a
 * shared log, and observe() turns the task that enqueue returns into an Outcome the test reads
 * after driving the loop with runUntil. Expectations placed before runUntil see just what enqueue
 * did synchronously, so the two kinds must keep their places.
 */
#include "async/serial_queue.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "async/event_loop.h"
#include "outcome_recorder.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

using asynctest::observe;
using testsupport::runUntil;

namespace {

// Spans a few turns of the loop, so that a job started out of turn would show up in the middle of it.
QCoro::Task<int> job(int id, std::shared_ptr<QStringList> log, bool failLate)
{
    log->append(QStringLiteral("start %1").arg(id));
    co_await afterCurrentEvent();
    co_await afterCurrentEvent();
    if (failLate) {
        log->append(QStringLiteral("fail %1").arg(id));
        // Thrown inside a coroutine, so it travels in the task, unlike the third job below.
        throw std::runtime_error("job failed");
    }
    log->append(QStringLiteral("end %1").arg(id));
    co_return id * 10;
}

} // namespace

TEST(SerialQueueTest, RunsInSubmissionOrderAndAFailureStaysWithItsCaller)
{
    SerialQueue queue;
    auto log = std::make_shared<QStringList>();
    const auto first = observe(queue.enqueue<int>([log] { return job(1, log, false); }));
    const auto second = observe(queue.enqueue<int>([log] { return job(2, log, true); }));
    // With no co_await or co_return, this lambda is a plain function: it throws when called,
    // before any task exists. The queue has to give that exception to this caller and still reach
    // the fourth job.
    const auto third = observe(queue.enqueue<int>([]() -> QCoro::Task<int> { throw std::logic_error("no job"); }));
    const auto fourth = observe(queue.enqueue([log] { return job(4, log, false); }));
    // An idle queue starts the first job at once; the others wait their turn.
    EXPECT_EQ(*log, QStringList { QStringLiteral("start 1") });
    // The running job counts too: one running plus three waiting.
    EXPECT_EQ(queue.pending(), 4);

    runUntil([&] { return fourth->done; });
    // The third job leaves no entry because it throws before it could log.
    EXPECT_EQ(*log,
        (QStringList { QStringLiteral("start 1"), QStringLiteral("end 1"), QStringLiteral("start 2"),
            QStringLiteral("fail 2"), QStringLiteral("start 4"), QStringLiteral("end 4") }));
    EXPECT_EQ(first->value, 10);
    EXPECT_EQ(second->message(), "job failed");
    EXPECT_TRUE(third->failedWith<std::logic_error>());
    EXPECT_EQ(fourth->value, 40);
    EXPECT_EQ(queue.pending(), 0);

    // Idle again: the next job starts at once.
    const auto fifth = observe(queue.enqueue([log] { return job(5, log, false); }));
    EXPECT_EQ(log->back(), QStringLiteral("start 5"));
    runUntil([&] { return fifth->done; });
    EXPECT_EQ(fifth->value, 50);
}

TEST(SerialQueueTest, DestroyingTheQueueLetsTheRunningJobEndAndCancelsTheWaitingOnes)
{
    Completer<void> gate;
    auto started = std::make_shared<QStringList>();
    std::shared_ptr<asynctest::Outcome<void>> running;
    std::shared_ptr<asynctest::Outcome<void>> waiting;
    {
        // The scope ends the queue while the first job is held at the gate and the second has not
        // started.
        SerialQueue queue;
        running = observe(queue.enqueue([gate, started] {
            started->append(QStringLiteral("running"));
            return gate.future();
        }));
        waiting = observe(queue.enqueue([started]() -> QCoro::Task<void> {
            started->append(QStringLiteral("waiting"));
            return afterCurrentEvent();
        }));
    }
    // Completed after the queue is gone, so the running job's result must reach its awaiter
    // without it.
    gate.complete();
    runUntil([&] { return running->done && waiting->done; });
    EXPECT_TRUE(running->value.has_value());
    EXPECT_TRUE(waiting->failedWith<CancelledError>());
    // Cancelling means the waiting callable is not even invoked.
    EXPECT_EQ(*started, QStringList { QStringLiteral("running") });
}
