#include "utils/clock.h"
#include "utils/system_clock_timer.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;
using testsupport::FakeClock;

namespace {

struct Firing {
    QString name;
    std::chrono::microseconds at;
    bool operator==(const Firing &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Firing &firing)
{
    return os << firing.name.toStdString() << "@" << firing.at.count() << "us";
}

class FakeClockTest : public ::testing::Test {
protected:
    std::unique_ptr<ClockTimer> makeTimer(const QString &name)
    {
        auto timer = m_clock.createTimer();
        QObject::connect(timer.get(), &ClockTimer::timeout, [this, name] {
            m_firings.push_back({ name, m_clock.now() - FakeClock::kDefaultStart });
        });
        return timer;
    }

    FakeClock m_clock;
    std::vector<Firing> m_firings;
};

} // namespace

TEST_F(FakeClockTest, FiresDueTimersInOrderAtTheirDueTime)
{
    auto late = makeTimer(QStringLiteral("late"));
    auto first = makeTimer(QStringLiteral("first"));
    auto second = makeTimer(QStringLiteral("second"));
    auto periodic = makeTimer(QStringLiteral("periodic"));
    late->start(300ms, true);
    first->start(100ms, true);
    second->start(100ms, true); // due together with "first", started after it
    periodic->start(250ms, false);
    EXPECT_EQ(m_clock.pendingTimerCount(), 4);

    m_clock.advance(99ms);
    EXPECT_TRUE(m_firings.empty());
    m_clock.advance(901ms);

    const std::vector<Firing> expected = {
        { QStringLiteral("first"), 100ms },
        { QStringLiteral("second"), 100ms },
        { QStringLiteral("periodic"), 250ms },
        { QStringLiteral("late"), 300ms },
        { QStringLiteral("periodic"), 500ms },
        { QStringLiteral("periodic"), 750ms },
        { QStringLiteral("periodic"), 1000ms },
    };
    EXPECT_EQ(m_firings, expected);
    EXPECT_EQ(m_clock.now(), FakeClock::kDefaultStart + 1s);
    EXPECT_EQ(m_clock.pendingTimerCount(), 1);
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(periodic->isActive());

    periodic->stop();
    m_clock.advance(1s);
    EXPECT_EQ(m_firings.size(), expected.size());
    EXPECT_EQ(m_clock.pendingTimerCount(), 0);
}

TEST_F(FakeClockTest, SlotsMayRestartStopAndDeleteTimers)
{
    auto restarted = makeTimer(QStringLiteral("restarted"));
    auto doomed = makeTimer(QStringLiteral("doomed"));
    auto killer = makeTimer(QStringLiteral("killer"));
    QObject::connect(restarted.get(), &ClockTimer::timeout, [&, count = 0]() mutable {
        if (++count < 3)
            restarted->start(40ms, true);
    });
    QObject::connect(killer.get(), &ClockTimer::timeout, [&] { doomed.reset(); });
    restarted->start(40ms, true);
    killer->start(50ms, true);
    doomed->start(60ms, true);

    m_clock.advance(1s);
    const std::vector<Firing> expected = {
        { QStringLiteral("restarted"), 40ms },
        { QStringLiteral("killer"), 50ms },
        { QStringLiteral("restarted"), 80ms },
        { QStringLiteral("restarted"), 120ms },
    };
    EXPECT_EQ(m_firings, expected);
    EXPECT_EQ(doomed, nullptr);
}

TEST_F(FakeClockTest, SetNowMovesWallTimeOnly)
{
    auto timer = makeTimer(QStringLiteral("t"));
    timer->start(10s, true);
    const Instant jumped = FakeClock::kDefaultStart + 24h;
    m_clock.setNow(jumped);
    EXPECT_EQ(m_clock.now(), jumped);
    EXPECT_TRUE(m_firings.empty());
    m_clock.advance(10s);
    ASSERT_EQ(m_firings.size(), 1u);
    EXPECT_EQ(m_clock.now(), jumped + 10s);
    EXPECT_EQ(m_clock.monotonic(), std::chrono::microseconds(10s)) << "the monotonic reading ignores the wall clock";
}

TEST_F(FakeClockTest, SleepForResumesWithinAdvance)
{
    std::vector<Instant> wokeAt;
    auto sleeper = [](Clock &clock, std::vector<Instant> &log) -> QCoro::Task<void> {
        co_await sleepFor(clock, 100ms);
        log.push_back(clock.now());
        co_await sleepFor(clock, 200ms);
        log.push_back(clock.now());
    };
    QCoro::Task<void> task = sleeper(m_clock, wokeAt);
    EXPECT_EQ(m_clock.pendingTimerCount(), 1);
    m_clock.advance(1s);
    EXPECT_TRUE(task.isReady());
    EXPECT_EQ(wokeAt, (std::vector<Instant> { FakeClock::kDefaultStart + 100ms, FakeClock::kDefaultStart + 300ms }));
    testsupport::drainEvents(); // deletes the finished timers
    EXPECT_EQ(m_clock.pendingTimerCount(), 0);
}

TEST(SystemClockTest, MonotonicReadingsNeverGoBack)
{
    const std::chrono::microseconds first = Clock::system().monotonic();
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 5) { }
    EXPECT_GE(Clock::system().monotonic() - first, 5ms);
}

TEST(SystemClockTest, NowIsWallTime)
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = Clock::system().now().toMillis();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
}

TEST(SystemClockTest, SleepForWaits)
{
    QElapsedTimer elapsed;
    elapsed.start();
    testsupport::runTask(sleepFor(Clock::system(), 20ms), 2s);
    EXPECT_GE(elapsed.elapsed(), 19);
}

TEST(SystemClockTest, ShortTimersAndStop)
{
    auto timer = Clock::system().createTimer();
    int fired = 0;
    QObject::connect(timer.get(), &ClockTimer::timeout, [&] { ++fired; });
    timer->start(10ms, true);
    EXPECT_TRUE(timer->isActive());
    testsupport::runUntil([&] { return fired == 1; }, 2s);
    EXPECT_FALSE(timer->isActive());

    timer->start(10ms, true);
    timer->stop();
    ASSERT_NE(timer->findChild<QTimer *>(), nullptr);
    EXPECT_FALSE(timer->findChild<QTimer *>()->isActive()) << "nothing is left armed to fire";
    testsupport::runUntilIdle();
    EXPECT_EQ(fired, 1);
}

// A timer longer than the QTimer limit is armed in chunks; it must fire once, after the whole interval.
TEST(SystemClockTest, LongIntervalIsReArmedAndFiresOnTime)
{
    SystemClockTimer timer(20ms);
    int fired = 0;
    qint64 firedAfter = 0;
    QElapsedTimer elapsed;
    QObject::connect(&timer, &ClockTimer::timeout, [&] {
        ++fired;
        firedAfter = elapsed.elapsed();
    });
    elapsed.start();
    timer.start(70ms, true);
    testsupport::runUntil([&] { return fired > 0; }, 2s);
    EXPECT_GE(firedAfter, 70);
    EXPECT_FALSE(timer.isActive());
    ASSERT_NE(timer.findChild<QTimer *>(), nullptr);
    EXPECT_FALSE(timer.findChild<QTimer *>()->isActive()) << "no further chunk is armed";
    testsupport::runUntilIdle();
    EXPECT_EQ(fired, 1);
}

TEST(SystemClockTest, LongPeriodicIntervalKeepsItsSchedule)
{
    SystemClockTimer timer(20ms);
    std::vector<qint64> firedAfter;
    QElapsedTimer elapsed;
    QObject::connect(&timer, &ClockTimer::timeout, [&] { firedAfter.push_back(elapsed.elapsed()); });
    elapsed.start();
    timer.start(50ms, false);
    testsupport::runUntil([&] { return firedAfter.size() >= 2; }, 2s);
    timer.stop();
    EXPECT_GE(firedAfter[0], 50);
    EXPECT_GE(firedAfter[1], 100);
    EXPECT_FALSE(timer.isActive());
}
