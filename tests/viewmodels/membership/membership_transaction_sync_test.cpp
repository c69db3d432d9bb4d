/*
 * Runs MembershipTransactionSync on a fake clock and checks when an order is read, when a run ends
 * and which order it belongs to. The sync gets two callbacks, one telling whether the owner is
 * current and one doing the read, and the fixture records what reaches the second. A test sets the
 * script first, then calls startRun, then moves time with advance, which also lets the woken
 * coroutines run. The end of a run is seen through the shared flag that startRun returns.
 */
#include "viewmodels/membership/membership_transaction_sync.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::runUntilIdle;

// A scripted owner: every read is recorded with the time it started and answered from the script (false when it
// runs out), at once or when the test settles it.
struct TransactionSyncFixture : ::testing::Test {
    testsupport::FakeClock clock;
    bool ownerCurrent = true;
    bool holdReads = false;
    std::vector<bool> answers;
    std::vector<std::chrono::microseconds> readTimes;
    std::vector<QString> readOrders;
    std::vector<std::function<bool()>> currencies;
    std::vector<Completer<bool>> held;
    // Declared last so that it is destroyed first, while the clock and the fields its callbacks
    // reach through the captured fixture pointer still exist.
    std::unique_ptr<MembershipTransactionSync> sync;

    TransactionSyncFixture()
    {
        sync = std::make_unique<MembershipTransactionSync>([this] { return ownerCurrent; },
            [this](QString orderId, std::function<bool()> isCurrent) -> QCoro::Task<bool> {
                readTimes.push_back(clock.monotonic());
                readOrders.push_back(orderId);
                currencies.push_back(std::move(isCurrent));
                // The read has just been recorded, so the size less one is its place in the
                // script: with answers { false, true } the first read gives false, the second true
                // and a third would give false.
                const size_t index = readTimes.size() - 1;
                Completer<bool> answer;
                // The copy put into held shares its result with the completer whose future is
                // returned, so completing held[0] later settles the read that waits on it.
                if (holdReads)
                    held.push_back(answer);
                else
                    answer.complete(index < answers.size() && answers[index]);
                return answer.future();
            },
            clock);
    }

    // Starts a run and notes when it ends.
    std::shared_ptr<bool> startRun(const QString &orderId, bool explicitStart = false)
    {
        auto ended = std::make_shared<bool>(false);
        // The task and the flag are passed as coroutine parameters, which live in the coroutine
        // frame. Captures would live in the temporary lambda, which is gone by the time the run
        // resumes.
        fireAndForget([](QCoro::Task<void> run, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await std::move(run);
            *flag = true;
        }(sync->start(orderId, explicitStart), ended));
        runUntilIdle();
        return ended;
    }

    void advance(std::chrono::microseconds by)
    {
        clock.advance(by);
        runUntilIdle();
    }
};

TEST_F(TransactionSyncFixture, FailingReadsPauseTwoFourEightSixteenAndThirtySecondsThenTheRunEnds)
{
    const auto ended = startRun(QStringLiteral("o-1"));
    for (int i = 0; i < 100 && !*ended; ++i)
        advance(1s);
    ASSERT_TRUE(*ended);
    // Start times are running sums of the pauses: 0, then 2, 2 + 4 = 6, 6 + 8 = 14, 14 + 16 = 30
    // and 30 + 30 = 60.
    const std::vector<std::chrono::microseconds> expected = { 0s, 2s, 6s, 14s, 30s, 60s };
    EXPECT_EQ(readTimes, expected);
    advance(60s);
    EXPECT_EQ(readTimes.size(), 6u);
}

TEST_F(TransactionSyncFixture, AFinalAnswerEndsTheRun)
{
    answers = { false, true };
    const auto ended = startRun(QStringLiteral("o-1"));
    advance(2s);
    EXPECT_TRUE(*ended);
    advance(60s);
    EXPECT_EQ(readTimes.size(), 2u);
}

TEST_F(TransactionSyncFixture, TheSameOrderJoinsItsRunAndIsNotReadAgainAfterItUnlessExplicit)
{
    const auto first = startRun(QStringLiteral("o-1"));
    const auto second = startRun(QStringLiteral("o-1"));
    EXPECT_EQ(readTimes.size(), 1u);
    advance(100s);
    EXPECT_TRUE(*first);
    EXPECT_TRUE(*second);
    const size_t reads = readTimes.size();

    EXPECT_TRUE(*startRun(QStringLiteral("o-1")));
    EXPECT_EQ(readTimes.size(), reads);

    // The explicit flag lifts the block on an order whose run has ended: one read starts at once,
    // and since it answers false the run stays open.
    const auto again = startRun(QStringLiteral("o-1"), true);
    EXPECT_FALSE(*again);
    EXPECT_EQ(readTimes.size(), reads + 1);
}

TEST_F(TransactionSyncFixture, AnotherOrderEndsThePreviousRunAndOpensANewWindow)
{
    const auto first = startRun(QStringLiteral("o-1"));
    advance(80s);
    const auto second = startRun(QStringLiteral("o-2"));
    EXPECT_TRUE(*first);
    EXPECT_FALSE(*second);
    EXPECT_EQ(readOrders.back(), QStringLiteral("o-2"));
    advance(20s);
    // Still inside the new order's window although 100 s passed since the first run began.
    EXPECT_FALSE(*second);
    EXPECT_EQ(readOrders.back(), QStringLiteral("o-2"));
}

TEST_F(TransactionSyncFixture, TheBackgroundHoldsTheNextReadUntilTheAppIsResumed)
{
    const auto ended = startRun(QStringLiteral("o-1"));
    ASSERT_EQ(readTimes.size(), 1u);
    // The first read has already failed, so its 2 s pause is under way and would run out well
    // within the 30 s that follow.
    sync->setForeground(false);
    advance(30s);
    EXPECT_EQ(readTimes.size(), 1u);
    EXPECT_FALSE(*ended);

    sync->setForeground(true);
    runUntilIdle();
    ASSERT_EQ(readTimes.size(), 2u);
    // The overdue read starts on resuming, at 30 s, without waiting out a fresh pause.
    EXPECT_EQ(readTimes[1], 30s);
    // The pause after the second read is the second one of the list.
    advance(4s);
    EXPECT_EQ(readTimes.size(), 3u);
}

TEST_F(TransactionSyncFixture, AReadStillPendingAtTheWindowsEndFailsAndTheRunEnds)
{
    holdReads = true;
    const auto ended = startRun(QStringLiteral("o-1"));
    ASSERT_EQ(readTimes.size(), 1u);
    EXPECT_TRUE(currencies[0]());
    advance(90s);
    EXPECT_TRUE(*ended);
    // The predicate handed to the read was true while the run lasted and turns false with its end,
    // so a reader can tell that its answer has come too late.
    EXPECT_FALSE(currencies[0]());
    held[0].complete(false);
    advance(60s);
    EXPECT_EQ(readTimes.size(), 1u);
}

TEST_F(TransactionSyncFixture, AnOwnerThatIsNoLongerCurrentEndsTheRun)
{
    const auto ended = startRun(QStringLiteral("o-1"));
    // The change falls inside the pause, so the owner has to be asked again before the second read
    // and not just at the start.
    ownerCurrent = false;
    advance(2s);
    EXPECT_TRUE(*ended);
    EXPECT_EQ(readTimes.size(), 1u);
    EXPECT_TRUE(*startRun(QStringLiteral("o-2")));
    EXPECT_EQ(readTimes.size(), 1u);
}

TEST_F(TransactionSyncFixture, ARunStartedDuringAReadTakesOverWhenTheReadEnds)
{
    holdReads = true;
    const auto first = startRun(QStringLiteral("o-1"));
    const auto second = startRun(QStringLiteral("o-2"));
    EXPECT_TRUE(*first);
    // One read at a time: the new run waits for the one in flight.
    EXPECT_EQ(readTimes.size(), 1u);
    // This true answers o-1, so it must not count as the final answer for o-2, whose own read is
    // now started and held open.
    held[0].complete(true);
    runUntilIdle();
    ASSERT_EQ(readOrders.size(), 2u);
    EXPECT_EQ(readOrders[1], QStringLiteral("o-2"));
    EXPECT_FALSE(*second);
}

} // namespace
