#include "viewmodels/messages/c2c_read_reporter.h"

#include "async/completer.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using namespace std::chrono_literals;

// A reporter whose reports are held open until the test settles them.
struct ReadReporterHarness {
    testsupport::FakeClock clock;
    bool allowed = true;
    int reports = 0;
    std::optional<Completer<bool>> running;
    std::unique_ptr<C2cReadReporter> reporter = std::make_unique<C2cReadReporter>([this] { return allowed; },
        [this]() -> QCoro::Task<bool> {
            ++reports;
            running.emplace();
            auto outcome = running->future();
            co_return co_await std::move(outcome);
        },
        clock);

    void advance(std::chrono::milliseconds step)
    {
        clock.advance(step);
        testsupport::drainEvents();
    }

    void settle(bool succeeded)
    {
        ASSERT_TRUE(running.has_value());
        running->complete(succeeded);
        testsupport::runUntil([this] { return !reporter->isInFlight(); });
        testsupport::drainEvents();
    }
};

TEST(C2cReadReporterTest, CoalescesRequestsWithinTheDebounceIntoOneReport)
{
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(100ms);
    h.reporter->request();
    h.reporter->request();
    h.advance(49ms);
    EXPECT_EQ(h.reports, 0);
    h.advance(1ms);
    EXPECT_EQ(h.reports, 1);
    h.settle(true);
    h.advance(1s);
    EXPECT_EQ(h.reports, 1);
    EXPECT_FALSE(h.reporter->isPending());
}

TEST(C2cReadReporterTest, NeverRunsTwoReportsAtOnceAndFollowsARequestDuringTheFlightWithExactlyOne)
{
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(150ms);
    ASSERT_TRUE(h.reporter->isInFlight());
    h.reporter->request();
    h.reporter->request();
    h.advance(1s);
    EXPECT_EQ(h.reports, 1) << "a second report started while the first ran";
    h.settle(true);
    h.advance(150ms);
    EXPECT_EQ(h.reports, 2);
    h.settle(true);
    h.advance(1s);
    EXPECT_EQ(h.reports, 2);
}

TEST(C2cReadReporterTest, WithheldOrFailedReportsWaitForTheNextWake)
{
    ReadReporterHarness h;
    h.allowed = false;
    h.reporter->request();
    h.advance(1s);
    EXPECT_EQ(h.reports, 0);
    EXPECT_TRUE(h.reporter->isPending());

    h.allowed = true;
    h.reporter->wake();
    h.advance(150ms);
    ASSERT_EQ(h.reports, 1);
    h.settle(false);
    h.advance(10s);
    EXPECT_EQ(h.reports, 1) << "a failure is not retried on a timer";
    EXPECT_TRUE(h.reporter->isPending());

    h.reporter->wake();
    h.advance(150ms);
    EXPECT_EQ(h.reports, 2);
    // Woken during a failing flight: the retry follows at once after the debounce.
    h.reporter->wake();
    h.settle(false);
    h.advance(150ms);
    EXPECT_EQ(h.reports, 3);
}

TEST(C2cReadReporterTest, ADisposedReporterFinishesItsFlightAndStartsNothing)
{
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(150ms);
    h.reporter->request();
    h.reporter->dispose();
    h.settle(true);
    h.reporter->request();
    h.reporter->wake();
    h.advance(1s);
    EXPECT_EQ(h.reports, 1);

    ReadReporterHarness timed;
    timed.reporter->request();
    timed.reporter->dispose();
    timed.advance(1s);
    EXPECT_EQ(timed.reports, 0);
    EXPECT_EQ(timed.clock.pendingTimerCount(), 0);
}

} // namespace
