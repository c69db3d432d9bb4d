/*
 * Checks a reporter that gathers requests into one asynchronous report after a debounce, runs one
 * report at a time and retries failures a limited number of times. The harness supplies the
 * permission check, the report and a fake clock; a test moves time with advance and ends the open
 * report with settle. Timers run on that clock, so delays are checked to the millisecond without
 * real waiting.
 */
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
    // Replaced by each new report and not cleared by settle, so settle is meant for a report that
    // is still open.
    std::optional<Completer<bool>> running;
    // The callbacks capture this, so the harness must stay where it was built. Declared last, the
    // reporter is destroyed before the fields its callbacks use.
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
        // Runs what a fired timer left on the event loop, so the counts are up to date when the
        // caller reads them.
        testsupport::drainEvents();
    }

    // Returns once the reporter has taken in the result. A failed ASSERT leaves only this helper,
    // and the calling test goes on.
    void settle(bool succeeded)
    {
        ASSERT_TRUE(running.has_value());
        running->complete(succeeded);
        testsupport::runUntil([this] { return !reporter->isInFlight(); });
        testsupport::drainEvents();
    }
};

// The debounce runs from the first request and later ones do not extend it: requests at 0 and 100
// ms give nothing at 149 ms and one report at 150 ms, not at 250.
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
    // However many requests arrive during a flight, they count as one: these two lead to a single
    // further report after the first has settled.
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

TEST(C2cReadReporterTest, AWithheldReportWaitsForTheNextWake)
{
    ReadReporterHarness h;
    h.allowed = false;
    h.reporter->request();
    h.advance(1min);
    EXPECT_EQ(h.reports, 0);
    EXPECT_TRUE(h.reporter->isPending());

    h.allowed = true;
    h.reporter->wake();
    h.advance(150ms);
    ASSERT_EQ(h.reports, 1);
    // Woken during a failing flight: the retry follows at once after the debounce.
    h.reporter->wake();
    h.settle(false);
    // 150 ms are enough because of the wake; without it the first retry would wait another second.
    h.advance(150ms);
    EXPECT_EQ(h.reports, 2);
}

TEST(C2cReadReporterTest, AFailedReportIsRetriedOnItsOwnWithGrowingDelaysThenWaitsForAWake)
{
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(150ms);
    ASSERT_EQ(h.reports, 1);
    // Each retry after 1, 2, 4, 8 and 16 s (and the debounce); none earlier.
    int expected = 1;
    // The first retry runs 1000 + 150 = 1150 ms after the failure, and nothing has happened at 999
    // ms. Five retries after the first report bring the count to 6.
    for (const auto delay : { 1s, 2s, 4s, 8s, 16s }) {
        SCOPED_TRACE(delay.count());
        h.settle(false);
        EXPECT_TRUE(h.reporter->isRetryScheduled());
        h.advance(delay - 1ms);
        EXPECT_EQ(h.reports, expected);
        h.advance(1ms + C2cReadReporter::kDebounce);
        ASSERT_EQ(h.reports, ++expected);
    }
    h.settle(false);
    // Far longer than the last delay of 16 s, so a sixth retry would show up here.
    h.advance(10min);
    EXPECT_EQ(h.reports, expected) << "retries are bounded";
    EXPECT_TRUE(h.reporter->isPending());

    // A wake starts over; a success ends the retries.
    h.reporter->wake();
    h.advance(150ms);
    ASSERT_EQ(h.reports, ++expected);
    h.settle(false);
    // The delay is 1 s again and not 32 s, because the wake reset the series.
    h.advance(1s + C2cReadReporter::kDebounce);
    ASSERT_EQ(h.reports, ++expected);
    h.settle(true);
    h.advance(10min);
    EXPECT_EQ(h.reports, expected);
    EXPECT_FALSE(h.reporter->isPending());
    EXPECT_EQ(h.clock.pendingTimerCount(), 0);
}

TEST(C2cReadReporterTest, ARetryStopsWhenTheReportMayNotRunOrThePageCloses)
{
    // Signed out (or the page hidden) when the retry is due: nothing is sent, it stays pending for a wake.
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(150ms);
    h.settle(false);
    h.allowed = false;
    // Covers the 1 s delay and the debounce. The check refuses when the retry is due, and no timer
    // is left to ask again.
    h.advance(1min);
    EXPECT_EQ(h.reports, 1);
    EXPECT_TRUE(h.reporter->isPending());
    EXPECT_EQ(h.clock.pendingTimerCount(), 0);

    // Closed while a retry is due: the retry goes with it.
    ReadReporterHarness closing;
    closing.reporter->request();
    closing.advance(150ms);
    closing.settle(false);
    ASSERT_TRUE(closing.reporter->isRetryScheduled());
    closing.reporter->dispose();
    EXPECT_FALSE(closing.reporter->isRetryScheduled());
    closing.advance(1min);
    EXPECT_EQ(closing.reports, 1);
    EXPECT_EQ(closing.clock.pendingTimerCount(), 0);
}

TEST(C2cReadReporterTest, ADisposedReporterFinishesItsFlightAndStartsNothing)
{
    ReadReporterHarness h;
    h.reporter->request();
    h.advance(150ms);
    h.reporter->request();
    h.reporter->dispose();
    // settle waits for the flight to end, so this also shows that a disposed reporter still takes
    // in its result. The request made before dispose is dropped.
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
