/*
 * Runs the foreground recovery over three recorded steps: the foreground change, the restart and
 * the check. The check waits at a gate that the test opens, so a second return can come while the
 * first is still under way. Leaving is played by the AppForeground signal, returning by a direct
 * call of recover().
 */
#include "services/im/im_foreground_recovery.h"

#include "async/completer.h"
#include "platform/lifecycle/app_foreground.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Lets two recoveries stay open side by side; running the first to its end would never finish
// while the gate is shut.
QCoro::Task<void> markRecoveryDone(QCoro::Task<void> task, bool *done)
{
    co_await std::move(task);
    *done = true;
}

class ImForegroundRecoveryTest : public ::testing::Test {
protected:
    // The steps use members declared below, which are not yet built here, so they must not be
    // called during construction.
    ImForegroundRecovery recovery { AppForeground::instance(),
        ImForegroundRecovery::Steps {
            [this](bool foreground) { changes << foreground; },
            [this] { ++restarts; },
            [this]() -> QCoro::Task<void> {
                ++checks;
                co_await gate.future();
                if (failCheck)
                    throw std::runtime_error("check failed");
            },
        } };
    QList<bool> changes;
    int restarts = 0;
    int checks = 0;
    bool failCheck = false;
    Completer<void> gate;
};

TEST_F(ImForegroundRecoveryTest, LeavingStopsAndAReturnWhileACheckRunsJoinsIt)
{
    Q_EMIT AppForeground::instance().wentToBackground();
    EXPECT_FALSE(recovery.inForeground());
    EXPECT_EQ(changes, (QList<bool> { false }));

    bool firstDone = false;
    bool secondDone = false;
    auto first = markRecoveryDone(recovery.recover(), &firstDone);
    auto second = markRecoveryDone(recovery.recover(), &secondDone);
    EXPECT_TRUE(recovery.inForeground());
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(restarts, 1);
    gate.complete();
    testsupport::runUntil([&] { return firstDone && secondDone; });
    // Both returns report the foreground, though only the first restarted and checked.
    EXPECT_EQ(changes, (QList<bool> { false, true, true }));

    // The check ended: the next return runs a new one.
    testsupport::runTask(recovery.recover());
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(restarts, 2);
}

TEST_F(ImForegroundRecoveryTest, AFailedCheckEndsTheRecoveryQuietly)
{
    failCheck = true;
    gate.complete();
    EXPECT_NO_THROW(testsupport::runTask(recovery.recover()));
    EXPECT_EQ(checks, 1);
}

TEST_F(ImForegroundRecoveryTest, ADetachedRecoveryNoLongerFollowsTheApp)
{
    recovery.detach();
    Q_EMIT AppForeground::instance().wentToBackground();
    EXPECT_TRUE(recovery.inForeground());
    EXPECT_TRUE(changes.isEmpty());
}

} // namespace
