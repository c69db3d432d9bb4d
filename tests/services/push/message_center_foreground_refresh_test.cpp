/*
 * Checks when a return to the foreground refreshes the message center and what happens when
 * refreshes overlap or fail. The coordinator is given a signed-in check, four steps and a clock;
 * each step here only counts its runs. One trigger runs all four, a second during the run joins
 * it, and further ones do nothing until thirty seconds have passed.
 */
#include "services/push/message_center_foreground_refresh.h"

#include "async/completer.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

struct RefreshCounts {
    int badges = 0;
    int conversations = 0;
    int friends = 0;
    int groups = 0;
    // Empty means the friends step ends at once; when set, that step waits and keeps the whole
    // refresh running.
    std::optional<Completer<void>> friendsGate;
};

// The steps keep a reference to the counters, so the counters must outlive the coordinator that
// holds the steps.
MessageCenterForegroundRefreshCoordinator::Steps countingSteps(RefreshCounts &counts)
{
    MessageCenterForegroundRefreshCoordinator::Steps steps;
    steps.badge = [&counts]() -> QCoro::Task<void> {
        ++counts.badges;
        co_return;
    };
    steps.conversations = [&counts]() -> QCoro::Task<void> {
        ++counts.conversations;
        // Fails on each run to show that the other steps are not affected. The co_return after it
        // is never reached but makes the lambda a coroutine, so the error lands in the task and is
        // not thrown at the caller.
        throw std::runtime_error("conversations failed");
        co_return;
    };
    steps.friends = [&counts]() -> QCoro::Task<void> {
        ++counts.friends;
        if (counts.friendsGate) {
            // The copy shares its state with the original and lives in the coroutine, so the wait
            // does not depend on the optional staying set.
            const Completer<void> gate = *counts.friendsGate;
            co_await gate.future();
        }
    };
    steps.groups = [&counts]() -> QCoro::Task<void> {
        ++counts.groups;
        co_return;
    };
    return steps;
}

TEST(MessageCenterForegroundRefreshTest, ReturnsWithinThirtySecondsRefreshOnceAndARunningRefreshIsJoined)
{
    testsupport::FakeClock clock;
    RefreshCounts counts;
    bool signedIn = true;
    MessageCenterForegroundRefreshCoordinator refresh([&] { return signedIn; }, countingSteps(counts), clock);

    counts.friendsGate.emplace();
    auto first = refresh.trigger();
    auto joined = refresh.trigger();
    EXPECT_EQ(counts.friends, 1);
    counts.friendsGate->complete();
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(joined));
    counts.friendsGate.reset();
    EXPECT_EQ(counts.badges, 1);
    EXPECT_EQ(counts.conversations, 1) << "a failing step leaves the others running";
    EXPECT_EQ(counts.groups, 1);

    // 29 s after the first refresh a trigger is still ignored; one second more makes exactly 30 s,
    // and the next trigger runs.
    clock.advance(29s);
    testsupport::runTask(refresh.trigger());
    EXPECT_EQ(counts.friends, 1);
    clock.advance(1s);
    testsupport::runTask(refresh.trigger());
    EXPECT_EQ(counts.friends, 2);

    // The 60 s rule out the time limit as the reason for nothing running. Badges stay at 2, one
    // for each full refresh, so refreshBadge() checks the sign-in as well.
    signedIn = false;
    clock.advance(60s);
    testsupport::runTask(refresh.trigger());
    testsupport::runTask(refresh.refreshBadge());
    EXPECT_EQ(counts.friends, 2);
    EXPECT_EQ(counts.badges, 2);
}

} // namespace
