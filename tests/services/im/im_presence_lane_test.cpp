/*
 * Checks the pacing, order, deferral and cancellation of operations on a presence lane driven by a
 * fake clock. recording() makes operations that log the moment the lane starts them, runOn()
 * queues one and attaches a watcher to its task, and the tests compare the log with the outcomes.
 * Reaching the next turn takes two steps: advancing the clock through the gap and flushing the
 * queued events. The expected start times put that gap at 300 ms.
 */
#include "services/im/im_presence_lane.h"

#include "fake_presence_transport.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "services/im/im_presence_transport.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeClock;

// Runs operations on a lane and records when each started, in milliseconds since the test began.
class ImPresenceLaneTest : public ::testing::Test {
protected:
    FakeClock clock;
    // Held by pointer so that a test can destroy the lane while runs are still waiting on it.
    std::unique_ptr<ImPresenceLane> lane = std::make_unique<ImPresenceLane>(clock);
    const Instant begin = clock.now();
    QStringList started;
    // Turned off where the order of starts matters and the clock has been moved by settle().
    bool withTimes = true;

    // Lets every queued turn run, gaps included.
    void settle()
    {
        // Eight rounds move the clock by 2400 ms. Flushing before each advance lets a finished
        // turn start its gap before time moves on.
        for (int i = 0; i < 8; ++i) {
            flushPresenceEvents();
            clock.advance(ImPresenceLane::kGap);
        }
        flushPresenceEvents();
    }

    // Clock differences count microseconds, so 300,000 becomes 300.
    [[nodiscard]] qint64 elapsedMs() const { return (clock.now() - begin).count() / 1000; }

    // The entry is written when the lane calls the operation, not when it is queued. With a fail
    // code the returned task throws that presence error after the start has been logged.
    ImPresenceLane::Operation recording(const QString &name, std::optional<qint64> failCode = std::nullopt)
    {
        return [this, name, failCode]() -> QCoro::Task<void> {
            started << (withTimes ? QStringLiteral("%1@%2").arg(name).arg(elapsedMs()) : name);
            return failCode ? failing(*failCode) : done();
        };
    }

    static QCoro::Task<void> done() { co_return; }
    static QCoro::Task<void> failing(qint64 code)
    {
        throw imPresenceError(code);
        // Unreachable, but it makes the function a coroutine, so the error travels in the task
        // instead of being thrown straight at the caller.
        co_return;
    }
    static QCoro::Task<void> until(Completer<void> finish)
    {
        auto waiting = finish.future();
        co_await std::move(waiting);
    }

    // Keeps a run's outcome: "ok", the presence code, or "pending".
    struct Outcome {
        QString text = QStringLiteral("pending");
    };
    // Static with by-value parameters, so the frame owns the task and a share of the outcome and
    // needs nothing from the fixture. An exception of another type would leave the text at
    // "pending".
    static QCoro::Task<void> watchOutcome(QCoro::Task<void> task, std::shared_ptr<Outcome> outcome)
    {
        try {
            co_await std::move(task);
            outcome->text = QStringLiteral("ok");
        } catch (const ClientError &error) {
            outcome->text = error.domain() == ClientError::Domain::Presence ? QString::number(error.code())
                                                                            : QStringLiteral("other");
        } catch (const CancelledError &) {
            outcome->text = QStringLiteral("cancelled");
        }
    }
    std::shared_ptr<Outcome> runOn(ImPresenceLane::Operation operation)
    {
        auto outcome = std::make_shared<Outcome>();
        auto task = lane->run(std::move(operation));
        // The returned task is dropped on purpose: the watcher carries on by itself, and the
        // shared outcome shows its result later.
        watchOutcome(std::move(task), outcome);
        return outcome;
    }
};

TEST_F(ImPresenceLaneTest, RunsOperationsInCallOrderAtLeastTheGapApart)
{
    const auto first = runOn(recording(QStringLiteral("a")));
    const auto second = runOn(recording(QStringLiteral("b"), 6012));
    const auto third = runOn(recording(QStringLiteral("c")));
    flushPresenceEvents();
    EXPECT_EQ(started, QStringList { QStringLiteral("a@0") });
    EXPECT_EQ(first->text, QStringLiteral("ok"));

    // One millisecond short of the gap, so `b` must not have started.
    clock.advance(299ms);
    EXPECT_EQ(started.size(), 1);
    clock.advance(1ms);
    flushPresenceEvents();
    // The failed `b` uses up a full gap like a success, which puts `c` at 600.
    clock.advance(300ms);
    flushPresenceEvents();
    // A failure reaches its own caller only; the next operation still runs.
    EXPECT_EQ(started, (QStringList { QStringLiteral("a@0"), QStringLiteral("b@300"), QStringLiteral("c@600") }));
    EXPECT_EQ(second->text, QStringLiteral("6012"));
    EXPECT_EQ(third->text, QStringLiteral("ok"));
}

TEST_F(ImPresenceLaneTest, TheGapCountsFromTheEndOfALongOperation)
{
    Completer<void> finish;
    // The lambda copies `finish`, and copies share one state, so completing the local one below
    // ends the operation.
    const auto slow = runOn([this, finish]() {
        started << QStringLiteral("slow@%1").arg(elapsedMs());
        return until(finish);
    });
    const auto next = runOn(recording(QStringLiteral("next")));
    flushPresenceEvents();
    // Far longer than the gap, yet `next` stays queued because `slow` is still running.
    clock.advance(1s);
    flushPresenceEvents();
    EXPECT_EQ(started, QStringList { QStringLiteral("slow@0") });

    finish.complete();
    flushPresenceEvents();
    EXPECT_EQ(slow->text, QStringLiteral("ok"));
    // `slow` ended at 1000 ms, so the gap runs until 1300; counted from its start, it would have
    // been over long ago.
    clock.advance(299ms);
    EXPECT_EQ(started.size(), 1);
    clock.advance(1ms);
    flushPresenceEvents();
    EXPECT_EQ(started.last(), QStringLiteral("next@1300"));
    EXPECT_EQ(next->text, QStringLiteral("ok"));
}

TEST_F(ImPresenceLaneTest, DeferredOperationsRunWhenCurrentAndReadyAndAreDroppedWhenNoLongerCurrent)
{
    withTimes = false;
    bool ready = false;
    bool current = true;
    bool otherCurrent = true;
    // The predicates read these locals by reference, so the test can flip them while the releases
    // wait. The queue is empty at the end, which matters because the lane outlives the locals.
    lane->release([&current] { return current; }, recording(QStringLiteral("kept")), [&ready] { return ready; });
    lane->release(
        [&otherCurrent] { return otherCurrent; }, recording(QStringLiteral("dropped")), [&ready] { return ready; });
    // A released operation has no caller to receive its error; the 6013 must not stop the turn
    // that follows.
    lane->release([] { return true; }, recording(QStringLiteral("failing"), 6013), [&ready] { return ready; });
    settle();
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(lane->pendingReleases(), 3);

    // The other session went away while the connection was down: its operation never runs.
    otherCurrent = false;
    ready = true;
    const auto turn = runOn(recording(QStringLiteral("turn")));
    // One flush with the clock standing still is enough for all three: the releases run in their
    // queued order, ahead of the turn's own operation and with no gap between them.
    flushPresenceEvents();
    EXPECT_EQ(started, (QStringList { QStringLiteral("kept"), QStringLiteral("failing"), QStringLiteral("turn") }));
    EXPECT_EQ(turn->text, QStringLiteral("ok"));
    EXPECT_EQ(lane->pendingReleases(), 0);
}

TEST_F(ImPresenceLaneTest, ARunWaitingWhenTheLaneGoesFailsAsCancelled)
{
    const auto first = runOn(recording(QStringLiteral("a")));
    const auto second = runOn(recording(QStringLiteral("b")));
    flushPresenceEvents();
    // `a` has finished and `b` is waiting out the gap, so destroying the lane can cancel `b`
    // alone.
    lane.reset();
    flushPresenceEvents();
    // Goes well past the moment `b` was due, to show that no leftover timer starts it.
    clock.advance(1s);
    flushPresenceEvents();
    EXPECT_EQ(started, QStringList { QStringLiteral("a@0") });
    EXPECT_EQ(first->text, QStringLiteral("ok"));
    EXPECT_EQ(second->text, QStringLiteral("cancelled"));
}

} // namespace
