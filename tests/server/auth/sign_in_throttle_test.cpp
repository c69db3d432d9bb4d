/*
 * Checks the hold on a phone after repeated failed sign-ins, with the time passed in as
 * milliseconds, so the tests need no waiting. One test walks a hold through its sliding window,
 * the other overfills the table of phones.
 */
#include "api/auth/sign_in_throttle.h"

#include <gtest/gtest.h>

namespace {

TEST(SignInThrottleTest, FiveFailuresHoldAPhoneUntilTheOldestIsFifteenMinutesOld)
{
    SignInThrottle throttle;
    const qint64 start = 1'000'000;
    for (int i = 0; i < 4; ++i)
        throttle.failed(QStringLiteral("13800000001"), start + i * 1000);
    // Four failures, at 0, 1000, 2000 and 3000 ms past the start, are still under the limit.
    EXPECT_FALSE(throttle.blocked(QStringLiteral("13800000001"), start + 5000));
    throttle.failed(QStringLiteral("13800000001"), start + 5000);
    EXPECT_TRUE(throttle.blocked(QStringLiteral("13800000001"), start + 6000));
    EXPECT_FALSE(throttle.blocked(QStringLiteral("13800000002"), start + 6000));
    // The pair around kWindowMs pins the edge: a failure still counts at an age of one millisecond
    // less than the window and no longer counts at exactly the window.
    EXPECT_TRUE(throttle.blocked(QStringLiteral("13800000001"), start + SignInThrottle::kWindowMs - 1));
    // The first failure ages out, leaving four.
    EXPECT_FALSE(throttle.blocked(QStringLiteral("13800000001"), start + SignInThrottle::kWindowMs));
    // Four failures are still live, so a single new one brings the hold back.
    throttle.failed(QStringLiteral("13800000001"), start + SignInThrottle::kWindowMs);
    EXPECT_TRUE(throttle.blocked(QStringLiteral("13800000001"), start + SignInThrottle::kWindowMs + 1));
    throttle.succeeded(QStringLiteral("13800000001"));
    EXPECT_FALSE(throttle.blocked(QStringLiteral("13800000001"), start + SignInThrottle::kWindowMs + 1));
}

TEST(SignInThrottleTest, GuessesAtManyPhonesDoNotForgetALiveHold)
{
    SignInThrottle throttle;
    for (int i = 0; i < 5; ++i)
        throttle.failed(QStringLiteral("13800000001"), 10 * SignInThrottle::kWindowMs + i);
    // Old guesses at other phones fill the table; the next failure sweeps them, never the live hold.
    for (qsizetype i = 0; i < SignInThrottle::kMaxPhones + 10; ++i)
        throttle.failed(QStringLiteral("1390%1").arg(i, 7, 10, QLatin1Char('0')), i == 0 ? 0 : 1);
    throttle.failed(QStringLiteral("13700000000"), 10 * SignInThrottle::kWindowMs + 10);
    EXPECT_TRUE(throttle.blocked(QStringLiteral("13800000001"), 10 * SignInThrottle::kWindowMs + 20));
}

} // namespace
