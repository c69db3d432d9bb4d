/*
 * Exercises the guard's diagnostics, which count events and write JSON lines to a sink, and its
 * lifecycle, which decides when a run may start. The lifecycle test drives one object through a
 * fixed sequence: a held run, a failing run, a spell without permission, and disposal. The run
 * counter in the gate carries over from step to step, so the steps depend on their order.
 */
#include "services/im/c2c_guard_diagnostics.h"
#include "services/im/c2c_guard_lifecycle.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

TEST(C2cGuardDiagnosticsTest, CountsAndLogsOnlyChanges)
{
    QStringList lines;
    C2cGuardDiagnostics diagnostics([&lines](const QString &line) { lines.append(line); });
    diagnostics.record(C2cGuardDiagnostic::syncFailed);
    diagnostics.record(C2cGuardDiagnostic::syncFailed);
    EXPECT_EQ(diagnostics.count(C2cGuardDiagnostic::syncFailed), 2);
    EXPECT_EQ(diagnostics.count(C2cGuardDiagnostic::cacheRebuilt), 0);
    // Neither 0 nor -3 yields a line and the second 2 is dropped as unchanged, so these four calls
    // leave one pendingJobs line.
    diagnostics.updatePending(0);
    diagnostics.updatePending(-3);
    diagnostics.updatePending(2);
    diagnostics.updatePending(2);
    EXPECT_EQ(lines,
        QStringList({ QStringLiteral(R"({"event":"syncFailed","count":1})"),
            QStringLiteral(R"({"event":"syncFailed","count":2})"), QStringLiteral(R"({"event":"pendingJobs","count":2})") }));

    // A sink that throws must neither reach the caller of record() nor cost the count.
    C2cGuardDiagnostics throwing([](const QString &) { throw std::runtime_error("disk full"); });
    EXPECT_NO_THROW(throwing.record(C2cGuardDiagnostic::cleanupPaused));
    EXPECT_EQ(throwing.count(C2cGuardDiagnostic::cleanupPaused), 1);
}

// A run that waits until the test releases it.
struct C2cGuardRunGate {
    int runs = 0;
    Completer<void> release;

    // The callable captures this, so the gate has to outlive the lifecycle that holds it. It reads
    // release when a run starts, which lets the test swap in a new completer between runs.
    C2cGuardLifecycle::Run run()
    {
        return [this]() -> QCoro::Task<void> {
            ++runs;
            return release.future();
        };
    }
};

TEST(C2cGuardLifecycleTest, TriggersOnceAtStartAndJoinsTheRunningRun)
{
    C2cGuardRunGate gate;
    bool allowed = true;
    C2cGuardLifecycle lifecycle([&allowed] { return allowed; }, gate.run());
    lifecycle.onStateChanged(true);
    EXPECT_EQ(gate.runs, 0); // the first trigger waits for the next turn of the loop
    testsupport::runUntil([&gate] { return gate.runs == 1; });

    // Two off and on cycles and a direct trigger arrive while the first run is held; the count
    // stays at 1 because they start no second run.
    lifecycle.onStateChanged(false);
    lifecycle.onStateChanged(true);
    lifecycle.onStateChanged(false);
    lifecycle.onStateChanged(true);
    auto joined = lifecycle.trigger();
    EXPECT_EQ(gate.runs, 1);
    gate.release.complete();
    testsupport::runTask(std::move(joined));
    testsupport::runUntil([&lifecycle] { return !lifecycle.isRunning(); });

    // The first completer is already spent, so a new one is needed. It fails before the next run
    // begins, and that error must still end with isRunning() false.
    gate.release = Completer<void>();
    gate.release.fail(std::runtime_error("sync failed"));
    lifecycle.onStateChanged(false);
    lifecycle.onStateChanged(true);
    EXPECT_EQ(gate.runs, 2);
    testsupport::runUntil([&lifecycle] { return !lifecycle.isRunning(); });

    allowed = false;
    testsupport::runTask(lifecycle.trigger());
    lifecycle.onStateChanged(false);
    EXPECT_FALSE(lifecycle.isRunning());
    testsupport::runTask(lifecycle.trigger()); // in the background
    // After dispose(), neither regained permission nor a new activation starts a run, so the count
    // stays at 2.
    lifecycle.dispose();
    allowed = true;
    lifecycle.onStateChanged(true);
    testsupport::runTask(lifecycle.trigger());
    EXPECT_EQ(gate.runs, 2);
}

} // namespace
