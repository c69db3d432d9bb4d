/*
 * Checks the guard that silences registered audio users before a message sound gets its lease.
 * Acquiring counts the lease, calls the stop callback of each registered user that still exists,
 * and hands the lease over once the stops have ended, whether they succeeded or threw. The
 * callbacks write to a list of calls, from which the test reads who was stopped and when.
 */
#include "services/im/im_message_sound_audio_guard.h"

#include "async/completer.h"
#include "support/run_task.h"

#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::chrono_literals;

QCoro::Task<void> audioGuardTestWait(Completer<void> gate, QStringList *calls, QString name)
{
    calls->append(name + QStringLiteral(":start"));
    auto waiting = gate.future();
    co_await std::move(waiting);
    calls->append(name + QStringLiteral(":end"));
}

QCoro::Task<void> audioGuardTestFailLater(QStringList *calls)
{
    calls->append(QStringLiteral("late:start"));
    Completer<void> turn;
    turn.complete();
    co_await turn.future();
    throw std::runtime_error("stop failed");
}

TEST(ImMessageSoundAudioGuardTest, LeasesCountOnceEachAndCopiesShareTheRelease)
{
    ImMessageSoundAudioGuard guard;
    ImMessageSoundAudioLease first = testsupport::runTask(guard.acquire());
    ImMessageSoundAudioLease second = testsupport::runTask(guard.acquire());
    EXPECT_EQ(guard.activeLeases(), 2);

    first.release();
    // Releasing the same lease again changes nothing: the count goes from 2 to 1, not to 0.
    first.release();
    EXPECT_EQ(guard.activeLeases(), 1);
    ImMessageSoundAudioLease copy = second;
    copy.release();
    second.release();
    EXPECT_TRUE(second.isReleased());
    EXPECT_EQ(guard.activeLeases(), 0);
    EXPECT_EQ(&ImMessageSoundAudioGuard::shared(), &ImMessageSoundAudioGuard::shared());
}

TEST(ImMessageSoundAudioGuardTest, EveryRegisteredUserIsStoppedAtOnceAndAwaitedAndFailuresDoNotBlockTheLease)
{
    ImMessageSoundAudioGuard guard;
    QStringList calls;
    Completer<void> voiceStopped;
    QObject voice;
    QObject failsAtOnce;
    QObject failsLater;
    auto gone = std::make_unique<QObject>();
    guard.registerAudioUser(&voice, [&] { return audioGuardTestWait(voiceStopped, &calls, QStringLiteral("voice")); });
    // Without a co_ keyword this lambda is a plain function, so it throws out of the call itself,
    // before there is a task to await; failsLater fails through its task instead.
    guard.registerAudioUser(&failsAtOnce, []() -> QCoro::Task<void> { throw std::runtime_error("at once"); });
    guard.registerAudioUser(&failsLater, [&] { return audioGuardTestFailLater(&calls); });
    guard.registerAudioUser(gone.get(), [&]() -> QCoro::Task<void> {
        calls.append(QStringLiteral("gone"));
        // This completer is never completed, so calling the callback would also keep the lease
        // from arriving.
        return audioGuardTestWait(Completer<void>(), &calls, QStringLiteral("never"));
    });
    gone.reset();

    bool leased = false;
    // The closure needs a name: its coroutine reads the captures through the closure object after
    // resuming, and a temporary would be gone by then.
    auto acquiring = [&]() -> QCoro::Task<void> {
        auto acquire = guard.acquire();
        (void)co_await std::move(acquire);
        leased = true;
    };
    auto task = acquiring();
    EXPECT_EQ(guard.activeLeases(), 1); // counted before the stops end
    EXPECT_TRUE(calls.contains(QStringLiteral("voice:start")));
    EXPECT_TRUE(calls.contains(QStringLiteral("late:start")));
    testsupport::runUntilIdle();
    EXPECT_FALSE(leased);

    voiceStopped.complete();
    testsupport::runTask(std::move(task));
    EXPECT_TRUE(leased);
    EXPECT_TRUE(calls.contains(QStringLiteral("voice:end")));
    EXPECT_FALSE(calls.contains(QStringLiteral("gone")));

    guard.unregisterAudioUser(&voice);
    guard.unregisterAudioUser(&failsLater);
    calls.clear();
    (void)testsupport::runTask(guard.acquire());
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
