/*
 * Checks providers whose value comes from a coroutine: how they pass through loading, data and
 * error, and how futures and dependents follow a rebuild. Each build of numberProvider stops at a
 * gate of its own, which lets a test finish builds in any order and with a value or a failure.
 * Build counters and gates are globals that the fixture resets, and its TearDown releases builds
 * that still wait.
 */
#include "async/cancelled_error.h"
#include "providers/async_provider.h"
#include "providers/provider_container.h"

#include "support/run_task.h"
#include "test_gate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <string>

namespace {

std::map<std::string, int> gBuilds;
std::deque<TestGate<int>> gGates; // one per build of numberProvider, in build order

// constinit: async descriptors are constants as well.
constinit const AsyncProvider<int> numberProvider("numberProvider", [](Ref) -> QCoro::Task<int> {
    // Counts from 1 while the gates count from 0, so build 1 waits on gGates[0]. A build beyond
    // the prepared gates makes at throw.
    const int build = ++gBuilds["number"];
    // A copy shares its gate with the original, so the suspended coroutine holds its own handle
    // and no reference into the deque, which SetUp clears.
    const TestGate<int> gate = gGates.at(build - 1);
    const int value = co_await gate.wait();
    co_return value;
});

// Ref is taken by value so that it lives in the coroutine frame; the code after the first
// suspension could not rely on a reference to a caller's object.
const AsyncProvider<int> sumProvider("sumProvider", [](Ref ref) -> QCoro::Task<int> {
    // Counted before the await, so a build shows up as soon as it starts, even while
    // numberProvider is still loading.
    ++gBuilds["sum"];
    const int base = co_await ref.future(numberProvider);
    co_return base + 100;
});

// constinit through autoDispose, a function that returns the family by value: both compilers take it as a
// constant only because a descriptor is a literal type.
constinit const auto nameFamily = AsyncProviderFamily<QString, qint64>::autoDispose(
    "nameFamily", [](Ref, qint64 id) -> QCoro::Task<QString> { co_return QStringLiteral("user-%1").arg(id); });

class AsyncProviderTest : public testing::Test {
protected:
    void SetUp() override
    {
        gBuilds.clear();
        gGates.clear();
        gGates.resize(3); // distinct gates (copies would share one)
    }

    // Resumes whatever still waits, so no suspended build outlives the test.
    void TearDown() override
    {
        for (TestGate<int> &gate : gGates) {
            // The 0 is arbitrary. Gates without a waiter are left alone.
            if (gate.waiting() > 0)
                gate.open(0);
        }
        testsupport::drainEvents();
    }
};

TEST_F(AsyncProviderTest, LoadsThenReloadsKeepingThePreviousValue)
{
    ProviderContainer container;
    std::vector<AsyncValue<int>> seen;
    // The last argument asks for a call right away, which is why one loading entry exists before
    // any gate opens.
    auto subscription = container.listen(
        numberProvider, [&](const AsyncValue<int> &value) { seen.push_back(value); }, true);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].isLoading());
    EXPECT_FALSE(seen[0].hasValue());

    // Opening the gate resumes the build in this very call, so the new state is there without
    // running the event loop.
    gGates[0].open(7);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[1].isLoading());
    EXPECT_EQ(seen[1].value(), 7);

    // A refresh, unlike the first load, still carries the old 7 while the second build waits.
    container.invalidate(numberProvider);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen[2].isRefreshing());
    EXPECT_EQ(seen[2].value(), 7);

    gGates[1].fail("offline");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[3].hasError());
    EXPECT_FALSE(seen[3].isLoading());
    EXPECT_EQ(seen[3].errorMessage(), QStringLiteral("offline"));
    EXPECT_EQ(seen[3].valueOr(-1), 7); // the error keeps the last data
    // The state keeps 7 beside the error, but a future reports the failure and does not fall back
    // to the old data.
    EXPECT_THROW(testsupport::runTask(container.future(numberProvider)), std::runtime_error);
}

TEST_F(AsyncProviderTest, RebuildWhileLoadingDropsTheOlderResultAndFutureIsShared)
{
    ProviderContainer container;
    auto first = container.future(numberProvider);
    auto second = container.future(numberProvider);
    container.invalidate(numberProvider); // awaited, so rebuilt at once
    EXPECT_EQ(gBuilds["number"], 2);

    // The superseded first build finishes now; its 1 must not settle the provider, which still
    // waits for build 2.
    gGates[0].open(1);
    EXPECT_TRUE(container.read(numberProvider).isLoading());

    gGates[1].open(2);
    EXPECT_EQ(container.read(numberProvider).value(), 2);
    // Both futures were taken during build 1, yet they resolve to the 2 of build 2: they follow
    // the provider, not a single build.
    EXPECT_EQ(testsupport::runTask(std::move(first)), 2);
    EXPECT_EQ(testsupport::runTask(std::move(second)), 2);
    EXPECT_EQ(gBuilds["number"], 2);
}

TEST_F(AsyncProviderTest, RefFutureRebuildsOnANewBuildNotOnTheAwaitedResult)
{
    ProviderContainer container;
    auto sum = container.future(sumProvider);
    gGates[0].open(5);
    EXPECT_EQ(testsupport::runTask(std::move(sum)), 105);
    // numberProvider went from loading to 5 while being awaited, and that alone must not restart
    // the sum.
    EXPECT_EQ(gBuilds["sum"], 1);

    container.invalidate(numberProvider);
    auto again = container.future(sumProvider);
    // The sum is already building again while gGates[1] is still closed; opening it with 6 then
    // gives 106 without a third build.
    EXPECT_EQ(gBuilds["sum"], 2);
    gGates[1].open(6);
    EXPECT_EQ(testsupport::runTask(std::move(again)), 106);
    EXPECT_EQ(gBuilds["sum"], 2);
}

TEST_F(AsyncProviderTest, FamilyAndOverridesSettleWithoutLoadingWhenReady)
{
    ProviderContainer container({ numberProvider.overrideWithValue(9) });
    EXPECT_EQ(container.read(numberProvider).value(), 9);
    // The override reaches dependents as well: 9 + 100 = 109, and the real factory does not run.
    EXPECT_EQ(testsupport::runTask(container.future(sumProvider)), 109);
    EXPECT_EQ(container.read(nameFamily(3)).value(), QStringLiteral("user-3"));
    EXPECT_EQ(testsupport::runTask(container.future(nameFamily(4))), QStringLiteral("user-4"));
    EXPECT_EQ(gBuilds["number"], 0);

    ProviderContainer failing({ numberProvider.overrideWith([](Ref) -> QCoro::Task<int> {
        throw std::runtime_error("no network");
        // Not reached, but it makes the lambda a coroutine, so the exception is kept in the task
        // and not thrown from the factory call itself.
        co_return 0;
    }) });
    EXPECT_EQ(failing.read(numberProvider).errorMessage(), QStringLiteral("no network"));
}

TEST_F(AsyncProviderTest, AwaiterFailsWhenTheContainerGoesAndTheLateResultIsDropped)
{
    // Declared outside the block so that the awaiting task outlives the container it came from.
    std::optional<QCoro::Task<int>> pending;
    {
        ProviderContainer container;
        pending.emplace(container.future(numberProvider));
    }
    EXPECT_THROW(testsupport::runTask(std::move(*pending)), CancelledError);
    gGates[0].open(3); // the build resumes after its container is gone
}

} // namespace
