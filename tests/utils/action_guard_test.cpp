#include "utils/action_guard.h"

#include "async/event_loop.h"
#include "support/run_task.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// A guard on a clock the test moves by hand.
struct GuardFixture {
    qint64 now = 1000;
    ActionGuard guard { ActionGuard::kDefaultInterval, [this] { return now; } };
};

// A task that completes when the test opens the gate.
struct Gate {
    QPromise<void> promise;
    Gate() { promise.start(); }
    [[nodiscard]] QFuture<void> future() { return promise.future(); }
    void open() { promise.finish(); }
};

TEST(ActionGuardTest, IntervalAfterAFinishedStart)
{
    const struct {
        qint64 later;
        bool runs;
    } cases[] = { { 0, false }, { 499, false }, { 500, true }, { 501, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.later);
        GuardFixture f;
        EXPECT_EQ(testsupport::runTask(f.guard.run([] { return 1; })), std::optional(1));
        f.now += c.later;
        int calls = 0;
        const auto second = testsupport::runTask(f.guard.run([&calls] { return ++calls; }));
        EXPECT_EQ(second.has_value(), c.runs);
        EXPECT_EQ(calls, c.runs ? 1 : 0);
    }
}

TEST(ActionGuardTest, RefusesEveryStartWhileARunLasts)
{
    GuardFixture f;
    Gate gate;
    auto first = f.guard.run([future = gate.future()]() -> QCoro::Task<int> {
        co_await future;
        co_return 7;
    });
    EXPECT_TRUE(f.guard.isRunning());
    int calls = 0;
    for (const qint64 later : { 100, 600, 2000 }) {
        SCOPED_TRACE(later);
        f.now = 1000 + later;
        auto refused = f.guard.run([&calls] { ++calls; });
        EXPECT_TRUE(refused.isReady()) << "a refusal is decided at once";
        EXPECT_FALSE(testsupport::runTask(std::move(refused)));
    }
    // A reset drops the interval but not the run in progress.
    f.guard.reset();
    EXPECT_FALSE(testsupport::runTask(f.guard.run([&calls] { ++calls; })));
    EXPECT_EQ(calls, 0);

    gate.open();
    EXPECT_EQ(testsupport::runTask(std::move(first)), std::optional(7));
    EXPECT_FALSE(f.guard.isRunning());
    EXPECT_TRUE(testsupport::runTask(f.guard.run([&calls] { ++calls; })));
    EXPECT_EQ(calls, 1);
}

TEST(ActionGuardTest, FailurePassesOnAndFreesTheGuard)
{
    GuardFixture f;
    EXPECT_THROW(
        testsupport::runTask(f.guard.run([]() -> int { throw std::runtime_error("sync"); })), std::runtime_error);
    EXPECT_FALSE(f.guard.isRunning());
    // The failed start still counts for the interval.
    EXPECT_EQ(testsupport::runTask(f.guard.run([] { return 2; })), std::nullopt);

    f.now += 500;
    auto failing = f.guard.run([]() -> QCoro::Task<int> {
        co_await afterCurrentEvent();
        throw std::logic_error("async");
    });
    EXPECT_THROW(testsupport::runTask(std::move(failing)), std::logic_error);
    EXPECT_FALSE(f.guard.isRunning());

    f.now += 500;
    EXPECT_EQ(testsupport::runTask(f.guard.run([] { return 3; })), std::optional(3));
}

TEST(ActionGuardTest, ResetAllowsAnImmediateStart)
{
    GuardFixture f;
    EXPECT_TRUE(testsupport::runTask(f.guard.run([] {})));
    f.guard.reset();
    EXPECT_TRUE(testsupport::runTask(f.guard.run([] {})));
    EXPECT_FALSE(testsupport::runTask(f.guard.run([] {})));
}

TEST(ActionGuardTest, RunOutlivingItsGuardIsHarmless)
{
    Gate gate;
    QCoro::Task<std::optional<int>> run = [&] {
        ActionGuard guard;
        return guard.run([future = gate.future()]() -> QCoro::Task<int> {
            co_await future;
            co_return 5;
        });
    }();
    gate.open();
    EXPECT_EQ(testsupport::runTask(std::move(run)), std::optional(5));
}

TEST(ActionGuardTest, DefaultClockIsMonotonic)
{
    ActionGuard guard;
    EXPECT_EQ(guard.interval(), 500ms);
    EXPECT_TRUE(testsupport::runTask(guard.run([] {})));
    EXPECT_FALSE(testsupport::runTask(guard.run([] {})));
    const qint64 first = ActionGuard::monotonicMillis();
    EXPECT_GE(ActionGuard::monotonicMillis(), first);
}

} // namespace
