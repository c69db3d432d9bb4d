/*
 * Steps the write pacing through explicit instants, so no clock or timer runs. Two kinds of
 * waiting meet here: one friend's back-off after failed writes, and a block on all writes after
 * rate limits. admit() decides for one friend, mustPause() speaks for all of them, and nextDue()
 * names the next time worth waking for, or none.
 */
#include "services/im/im_friend_write_pacing.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Admission = ImFriendWritePacing::Admission;

const Instant kStart = Instant::fromMicros(1'000'000'000);

TEST(ImFriendWritePacingTest, WritesAreSpacedAndAFailedFriendBacksOffUntilItsAttemptsAreUsed)
{
    ImFriendWritePacing pacing;
    pacing.enqueue(QStringLiteral("a"));
    pacing.enqueue(QStringLiteral("b"));
    // A friend already queued is neither added twice nor moved to the end.
    pacing.enqueue(QStringLiteral("a"));
    EXPECT_EQ(pacing.order(), (QList<QString> { QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_EQ(pacing.nextDue(kStart), kStart);

    // admit() is more than a question: the write it grants starts the one-second spacing seen in
    // the next lines.
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart, false), Admission::write);
    EXPECT_TRUE(pacing.mustPause(kStart));
    EXPECT_FALSE(pacing.mustPause(kStart + 1s));
    EXPECT_EQ(pacing.nextDue(kStart), kStart + 1s);

    // The first failure, at 0 s, defers the friend until 2 s; the second, at 2 s, adds 10 s and
    // defers until 12 s. The instant at which a wait ends is already admitted.
    pacing.recordFailure(QStringLiteral("a"), ImFailureKind::Transient, kStart);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 1s, false), Admission::defer);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 2s, false), Admission::write);
    pacing.recordFailure(QStringLiteral("a"), ImFailureKind::Transient, kStart + 2s);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 11s, false), Admission::defer);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 12s, false), Admission::write);
    pacing.recordFailure(QStringLiteral("a"), ImFailureKind::Transient, kStart + 12s);
    // Three attempts: only a manual sync writes the friend again, and the timer no longer counts it.
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 60s, false), Admission::defer);
    // With b gone, nextDue() can only speak for a.
    pacing.remove(QStringLiteral("b"));
    EXPECT_EQ(pacing.nextDue(kStart + 60s), std::nullopt);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 60s, true), Admission::write);

    pacing.restartAttempts();
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 62s, false), Admission::write);
    // A rejected account is deferred after a single failure, still so 538 s later, where transient
    // failures had three attempts.
    pacing.recordFailure(QStringLiteral("a"), ImFailureKind::AccountRejected, kStart + 62s);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 600s, false), Admission::defer);
}

TEST(ImFriendWritePacingTest, RateLimitsBlockEveryWriteLongerEachTimeUntilASuccessDrainsTheQueue)
{
    ImFriendWritePacing pacing;
    pacing.enqueue(QStringLiteral("a"));
    EXPECT_EQ(pacing.recordRateLimit(kStart), 30s);
    EXPECT_TRUE(pacing.mustPause(kStart + 29s));
    EXPECT_EQ(pacing.nextDue(kStart), kStart + 30s);
    EXPECT_EQ(pacing.recordRateLimit(kStart), 60s);
    // The wait stops growing at 60 s; what the third strike changes is that time alone no longer
    // ends the block.
    EXPECT_EQ(pacing.recordRateLimit(kStart), 60s);
    // Three strikes: nothing is due and only a manual sync writes.
    EXPECT_EQ(pacing.nextDue(kStart + 600s), std::nullopt);
    EXPECT_TRUE(pacing.mustPause(kStart + 600s));
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 600s, false), Admission::defer);
    EXPECT_EQ(pacing.admit(QStringLiteral("a"), kStart + 600s, true), Admission::write);

    // A drained queue without a success keeps the strikes; with one it forgets them.
    pacing.remove(QStringLiteral("a"));
    pacing.settle();
    EXPECT_TRUE(pacing.mustPause(kStart + 600s));
    pacing.recordSuccess();
    pacing.settle();
    // Asked at 700 s, clear of any spacing from the manual write at 600 s, so only kept strikes
    // could still cause a pause.
    EXPECT_FALSE(pacing.mustPause(kStart + 700s));

    pacing.recordRateLimit(kStart + 600s);
    // The limit was recorded at the same instant that is asked about below, so reset() must drop a
    // block still in force.
    pacing.reset();
    EXPECT_TRUE(pacing.isEmpty());
    EXPECT_FALSE(pacing.mustPause(kStart + 600s));
}

} // namespace
