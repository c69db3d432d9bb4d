/*
 * Drives a MembershipRefreshTask<int> whose loads are completed by hand, so a test decides when
 * and how each request is settled. The fixture queues one Completer per load; answer() and
 * refuse() settle the oldest and drain the event queue, so that the task has reacted before the
 * next expectation. A read that needs a load is started first and its future awaited only after
 * the load is settled, since nothing else would finish it. Session state, time and counters are
 * plain fixture fields which the task's callbacks read or change.
 */
#include "async/completer.h"
#include "stores/membership/membership_refresh_task.h"
#include "support/failure_of.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// A task over loads the test answers one by one.
class RefreshTaskFixture : public ::testing::Test {
protected:
    FakeClock clock;
    bool sessionCurrent = true;
    std::deque<Completer<int>> loads;
    int loadCount = 0;
    int notifications = 0;
    // Declared last so that it is destroyed before the clock, flags and queue its callbacks refer
    // to.
    std::unique_ptr<MembershipRefreshTask<int>> task;

    // Also called by tests that need their own age or equality rule; it then replaces the task
    // from SetUp, and counters carry on.
    void make(MembershipRefreshTask<int>::TypedMaxAge maxAge = {}, MembershipRefreshTask<int>::TypedSame same = {})
    {
        task = std::make_unique<MembershipRefreshTask<int>>(
            [this] { return sessionCurrent; },
            [this] {
                ++loadCount;
                loads.emplace_back();
                return loads.back().future();
            },
            std::move(maxAge), std::move(same), clock);
        task->addListener([this] { ++notifications; });
    }

    void SetUp() override { make(); }

    void answer(int value)
    {
        // Copied out and popped before completing, because the task may react by starting another
        // load, which appends to the same queue.
        Completer<int> next = loads.front();
        loads.pop_front();
        next.complete(value);
        drainEvents();
    }

    void refuse()
    {
        Completer<int> next = loads.front();
        loads.pop_front();
        next.fail(std::runtime_error("offline"));
        drainEvents();
    }
};

TEST_F(RefreshTaskFixture, ReadsWhileOneRunsShareItsAnswer)
{
    auto first = task->read();
    auto second = task->read();
    EXPECT_EQ(loadCount, 1);
    answer(7);
    EXPECT_EQ(runTask(std::move(first)), 7);
    EXPECT_EQ(runTask(std::move(second)), 7);
    EXPECT_EQ(notifications, 1);
    EXPECT_TRUE(task->fresh());
}

TEST_F(RefreshTaskFixture, AReadAfterAnEventDropsTheAwaitedAnswerAndAsksAgain)
{
    auto first = task->read();
    // The second flag marks a read that follows an event. Load 1 may predate that event, so its
    // answer is dropped, load 2 starts, and both futures receive 2.
    auto later = task->read(false, true);
    answer(1);
    EXPECT_EQ(loadCount, 2);
    EXPECT_EQ(task->value(), nullptr);
    EXPECT_EQ(notifications, 0);
    answer(2);
    EXPECT_EQ(runTask(std::move(first)), 2);
    EXPECT_EQ(runTask(std::move(later)), 2);
    EXPECT_EQ(*task->value(), 2);
}

TEST_F(RefreshTaskFixture, AFailureWhileARerunIsPendingIsIgnored)
{
    auto first = task->read();
    (void)task->read(false, true);
    // The failing request is already superseded, so it triggers the rerun and never reaches the
    // first caller.
    refuse();
    EXPECT_EQ(loadCount, 2);
    EXPECT_EQ(task->error(), nullptr);
    answer(5);
    EXPECT_EQ(runTask(std::move(first)), 5);
}

TEST_F(RefreshTaskFixture, InvalidateDropsTheRunningReadAndTheNextReadStartsAtOnce)
{
    auto waiting = task->read();
    task->invalidate(std::make_exception_ptr(std::runtime_error("denied")));
    EXPECT_EQ(notifications, 1);
    auto fresh = task->read();
    EXPECT_EQ(loadCount, 2);
    // The dropped request still sits at the front of the queue, so this settles it and not the new
    // one.
    answer(1); // the old request's answer
    EXPECT_EQ(failureTextOf(std::move(waiting)), "Membership read invalidated");
    EXPECT_TRUE(task->reading()) << "the old answer must not clear the new read";
    EXPECT_EQ(task->value(), nullptr);
    answer(2);
    EXPECT_EQ(runTask(std::move(fresh)), 2);
}

TEST_F(RefreshTaskFixture, AValueAgesOutExactlyAtItsMaximumAge)
{
    make([](const int &) { return std::chrono::microseconds(60s); });
    auto first = task->read();
    answer(3);
    (void)runTask(std::move(first));
    // At 59.9 s the value is under the 60 s limit; 100 ms later its age equals the limit, which
    // already counts as expired, so the next read loads again.
    clock.advance(59'900ms);
    EXPECT_TRUE(task->fresh());
    clock.advance(100ms);
    EXPECT_FALSE(task->fresh());
    EXPECT_EQ(task->remainingLifetime(), std::chrono::microseconds(0));
    (void)task->read();
    EXPECT_EQ(loadCount, 2);
}

TEST_F(RefreshTaskFixture, EqualValuesAndFailuresNotifyNobody)
{
    // Compares last digits only: 11 and 21 count as the same, so the second answer replaces the
    // value without a notification.
    make({}, [](const int &a, const int &b) { return a % 10 == b % 10; });
    auto first = task->read();
    answer(11);
    (void)runTask(std::move(first));
    ASSERT_EQ(notifications, 1);
    auto second = task->read(true);
    answer(21);
    (void)runTask(std::move(second));
    EXPECT_EQ(*task->value(), 21);
    EXPECT_EQ(notifications, 1);

    auto third = task->read(true);
    refuse();
    EXPECT_EQ(failureTextOf(std::move(third)), "offline");
    EXPECT_EQ(notifications, 1);
    EXPECT_FALSE(task->valid());
    EXPECT_EQ(*task->value(), 21) << "a failed read keeps the older value";
}

TEST_F(RefreshTaskFixture, AnEndedSessionRefusesReadsAndStoresNothing)
{
    auto running = task->read();
    // The session ends while a load is outstanding, so its answer is dropped. The later read is
    // refused before the loader is called, which keeps loadCount at 1.
    sessionCurrent = false;
    answer(4);
    EXPECT_EQ(failureTextOf(std::move(running)), "Membership read invalidated");
    EXPECT_EQ(task->value(), nullptr);
    EXPECT_EQ(failureTextOf(task->read()), "Membership session changed");
    EXPECT_EQ(loadCount, 1);
    task->markStale();
    EXPECT_EQ(notifications, 0);

    // The session is current again, so the refusal below can only come from dispose().
    sessionCurrent = true;
    task->dispose();
    task->markStale();
    EXPECT_EQ(failureTextOf(task->read()), "Membership session changed");
}

} // namespace
