/*
 * Drives a CurrentUserMembershipStore through refreshes, its transition timer, foreground changes,
 * denials and disposal, on a fake clock and with status loads the test settles by hand. The
 * store's status callback queues a pending load per request; a test starts a read, may advance the
 * clock, and then calls answer or fail on the oldest load. Counters and an order list, filled by
 * the loader callbacks, show what was read and in which sequence. The last test compares plain
 * status values with sameMembership and needs no store.
 */
#include "api/client/api_exception.h"
#include "async/completer.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/same_membership.h"
#include "support/client_error_expect.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <deque>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

const Instant kStoreServerTime = *Instant::parseIso(QStringLiteral("2024-05-01T08:00:00Z"));

// The transition is given relative to the server time: 90s from 08:00:00 gives 08:01:30, and 0s
// gives a transition equal to the server time. Without a value nextTransitionAt is left unset. Two
// calls with the same arguments describe the same membership, so a test that wants a change passes
// another revision.
MembershipStatus statusAt(Instant serverTime, std::optional<std::chrono::seconds> untilTransition,
    QString revision = QStringLiteral("rev-1"))
{
    MembershipStatus status;
    status.entitlementRevision = std::move(revision);
    status.serverTime = serverTime;
    status.purchaseReason = QStringLiteral("display_only");
    status.displayEnvironment = QStringLiteral("production");
    if (untilTransition)
        status.nextTransitionAt = serverTime + *untilTransition;
    return status;
}

// A store over status loads the test answers, with one counted "benefits" and "capabilities" resource each.
class MembershipStoreFixture : public ::testing::Test {
protected:
    // Declared before the store and therefore destroyed after it, since the store's timer runs on
    // this clock.
    FakeClock clock;
    // The store asks for this through a callback, so flipping it ends the session without the
    // store being told.
    bool sessionCurrent = true;
    // Open loads, oldest first. A request appends one and answer or fail takes the front, so a
    // request must be open before either is called.
    std::deque<Completer<MembershipStatus>> statusLoads;
    int statusRequests = 0;
    int benefitsRequests = 0;
    int capabilitiesRequests = 0;
    // Names in the order in which the loads were started, not in which they finished.
    std::vector<std::string> order;
    std::unique_ptr<CurrentUserMembershipStore> store;

    void SetUp() override
    {
        // The loader hands out the future of a load that is still pending, which keeps each read
        // open until the test settles it. That is what lets tests act in the middle of a read.
        store = std::make_unique<CurrentUserMembershipStore>(
            [this] { return sessionCurrent; },
            [this] {
                ++statusRequests;
                order.push_back("status");
                statusLoads.emplace_back();
                return statusLoads.back().future();
            },
            clock);
    }

    // Kept out of SetUp so that tests of the status alone run without related resources.
    // Registering does not load: the counters stay at zero until something refreshes. Each load
    // returns its own count, so a second read gives a new value.
    void registerRelated()
    {
        (void)store->resource<int>(QStringLiteral("benefits"), [this] {
            ++benefitsRequests;
            order.push_back("benefits");
            return constant(benefitsRequests);
        });
        (void)store->resource<int>(QStringLiteral("capabilities"), [this] {
            ++capabilitiesRequests;
            order.push_back("capabilities");
            return constant(capabilitiesRequests);
        });
    }

    static QCoro::Task<int> constant(int value) { co_return value; }

    // Settles the oldest open load, then drains events so that work queued by the answer can run
    // before the test looks at the store.
    void answer(const MembershipStatus &status)
    {
        // Taken off the queue before it is completed, so a read started while the answer is
        // handled finds a queue without this load.
        Completer<MembershipStatus> next = statusLoads.front();
        statusLoads.pop_front();
        next.complete(status);
        drainEvents();
    }

    void fail(const ApiException &error)
    {
        Completer<MembershipStatus> next = statusLoads.front();
        statusLoads.pop_front();
        next.fail(error);
        drainEvents();
    }

    // A refresh whose request began `before` ago when its answer arrives.
    void refreshWith(const MembershipStatus &status, std::chrono::seconds before = 0s)
    {
        // The read has to be started first, because answer needs its load in the queue and the
        // clock must move while the read is open. Awaiting the task last makes a failure of the
        // read surface in the test.
        auto refreshing = store->refresh();
        clock.advance(before);
        answer(status);
        runTask(std::move(refreshing));
    }
};

TEST_F(MembershipStoreFixture, ReadsAgainAtTheAnnouncedTransitionLessTheTimeSinceTheReadBegan)
{
    refreshWith(statusAt(kStoreServerTime, 90s), 2s);
    ASSERT_EQ(statusRequests, 1);
    // The transition is 90 s after the server time and the read took 2 s, so 88 s are left. 87.9 s
    // stop just short of that, and the next 100 ms reach it.
    clock.advance(87'900ms);
    EXPECT_EQ(statusRequests, 1);
    clock.advance(100ms);
    EXPECT_EQ(statusRequests, 2);
    // The second load is still unanswered here, so the old status has to count as stale as soon as
    // its transition passes.
    EXPECT_FALSE(store->membership().valid());
}

// Weeks ahead, past what one QTimer interval holds: the timer still waits the whole delay and fires once.
TEST_F(MembershipStoreFixture, ATransitionWeeksAheadFiresOnceAtItsTime)
{
    // 40 days are 3,456,000,000 ms, while a 32-bit int ends at 2,147,483,647.
    const MembershipStatus status = statusAt(kStoreServerTime, std::chrono::hours(24 * 40));
    // The device's own clock is far from the server's: only the server's difference counts.
    clock.setNow(kStoreServerTime + std::chrono::hours(24 * 365));
    refreshWith(status, 3s);
    clock.advance(std::chrono::hours(24 * 40) - 3s - 1ms);
    EXPECT_EQ(statusRequests, 1);
    clock.advance(1ms);
    ASSERT_EQ(statusRequests, 2);
    EXPECT_FALSE(store->membership().valid());
    answer(status);
    // Twice the first delay, so a timer armed again from the repeated status would have run by
    // now.
    clock.advance(std::chrono::hours(24 * 80));
    EXPECT_EQ(statusRequests, 2) << "the same status announces a boundary that already fired";
}

TEST_F(MembershipStoreFixture, AnEndedSessionsTimerReadsNothing)
{
    refreshWith(statusAt(kStoreServerTime, 90s));
    // The timer is already armed for 90 s when the session ends, so the check has to happen when
    // it fires and not just when it is set.
    sessionCurrent = false;
    clock.advance(10min);
    EXPECT_EQ(statusRequests, 1);
    EXPECT_TRUE(store->membership().valid()) << "the ended session's status is not marked stale";
}

TEST_F(MembershipStoreFixture, ArmsNoTimerWithoutAFutureTransition)
{
    // A transition equal to the server time and a missing one both leave nothing to wait for. The
    // two requests counted below are these two refreshes.
    refreshWith(statusAt(kStoreServerTime, 0s));
    refreshWith(statusAt(kStoreServerTime, std::nullopt));
    clock.advance(24h);
    EXPECT_EQ(statusRequests, 2);
}

TEST_F(MembershipStoreFixture, APassedTransitionFiresOnceForItsStatus)
{
    const MembershipStatus status = statusAt(kStoreServerTime, 5s);
    // The transition was 5 s ahead but the read took 10 s, so it is already past when the answer
    // arrives. The timer is then due at once and runs on an advance of zero.
    refreshWith(status, 10s);
    clock.advance(0ms);
    ASSERT_EQ(statusRequests, 2);
    answer(status);
    // Neither the repeated status nor a return to the foreground may arm the same transition
    // again, or the store would read in a loop.
    store->setForeground(true);
    clock.advance(1h);
    EXPECT_EQ(statusRequests, 2);
}

TEST_F(MembershipStoreFixture, TheBackgroundPausesTheTimerAndTheReturnRearmsItWithoutARequest)
{
    refreshWith(statusAt(kStoreServerTime, 90s));
    clock.advance(30s);
    store->setForeground(false);
    // The transition falls 60 s into this stretch, and no request may go out while in the
    // background.
    clock.advance(10min);
    EXPECT_EQ(statusRequests, 1);
    store->setForeground(true);
    EXPECT_EQ(statusRequests, 1);
    // 10.5 minutes passed since the read began: the transition is behind us, so the timer fires at once.
    clock.advance(0ms);
    EXPECT_EQ(statusRequests, 2);
}

TEST_F(MembershipStoreFixture, OnlyAChangedMembershipRereadsTheRelatedResources)
{
    registerRelated();
    refreshWith(statusAt(kStoreServerTime, std::nullopt));
    EXPECT_EQ(benefitsRequests, 1) << "the first status of a store refreshes the related resources";
    refreshWith(statusAt(kStoreServerTime + 30s, 60s));
    EXPECT_EQ(benefitsRequests, 1) << "only the server clock and the transition moved";
    refreshWith(statusAt(kStoreServerTime, std::nullopt, QStringLiteral("rev-2")));
    EXPECT_EQ(benefitsRequests, 2);
    // A changed status rereads the benefits alone. The capabilities are registered too, but no
    // call here asks for them.
    EXPECT_EQ(capabilitiesRequests, 0);
}

TEST_F(MembershipStoreFixture, VisibleRefreshReadsCapabilitiesAlongsideAndBenefitsAfterTheStatus)
{
    registerRelated();
    auto first = store->refreshVisible();
    // Called while the first refresh is still open, so both calls have to share one status request
    // and one capabilities read. The benefits wait for the status.
    auto second = store->refreshVisible();
    EXPECT_EQ(statusRequests, 1);
    EXPECT_EQ(capabilitiesRequests, 1);
    EXPECT_EQ(benefitsRequests, 0);
    // A status equal to none before: the change listener also refreshes the benefits once.
    answer(statusAt(kStoreServerTime, std::nullopt));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(order.front(), "capabilities");
    // A lower bound, because the change listener and the visible refresh may each read the
    // benefits.
    EXPECT_GE(benefitsRequests, 1);
    EXPECT_EQ(statusRequests, 1);

    // A failing status read does not fail the visible refresh.
    auto third = store->refreshVisible();
    fail(ApiException(ApiExceptionType::server, QStringLiteral("服务繁忙"), std::nullopt, std::nullopt, 500));
    EXPECT_NO_THROW(runTask(std::move(third)));
}

TEST_F(MembershipStoreFixture, ADeniedReadForgetsTheStatusAndAServerErrorKeepsIt)
{
    refreshWith(statusAt(kStoreServerTime, 90s));
    auto failing = store->refresh();
    fail(ApiException(ApiExceptionType::server, QStringLiteral("服务繁忙"), std::nullopt, std::nullopt, 500));
    EXPECT_THROW(runTask(std::move(failing)), ApiException);
    EXPECT_FALSE(store->readDenied());
    EXPECT_NE(store->membership().value(), nullptr);

    auto denied = store->refresh();
    // This refusal clears the value, while the server error above left it in place although both
    // refreshes threw.
    fail(ApiException(ApiExceptionType::business, QStringLiteral("无权访问"), 40301, std::nullopt, 403));
    EXPECT_THROW(runTask(std::move(denied)), ApiException);
    EXPECT_TRUE(store->readDenied());
    EXPECT_EQ(store->membership().value(), nullptr);
    // Goes past the 90 s transition of the forgotten status. The three requests are the three
    // refreshes above.
    clock.advance(10min);
    EXPECT_EQ(statusRequests, 3) << "the denied status's timer is gone";
}

TEST_F(MembershipStoreFixture, DenyDropsARunningReadAndAnswersFromTheGivenError)
{
    refreshWith(statusAt(kStoreServerTime, std::nullopt));
    // Connected after the first refresh, so that just the change caused by deny is counted.
    int changes = 0;
    QObject::connect(store.get(), &StateHolderBase::stateChanged, [&changes] { ++changes; });
    auto running = store->refresh();
    store->deny(std::make_exception_ptr(ApiException(ApiExceptionType::business, QStringLiteral("无权访问"), 40301, std::nullopt, 403)));
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(store->readDenied());
    EXPECT_EQ(store->membership().value(), nullptr);
    // The answer comes after the denial and must not bring the status back. The caller still
    // waiting on the read gets a state error instead.
    answer(statusAt(kStoreServerTime, std::nullopt));
    try {
        runTask(std::move(running));
        ADD_FAILURE() << "the dropped read succeeded";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.is(ClientError::Domain::Membership, ClientError::Kind::State));
        EXPECT_STREQ(error.what(), "Membership read invalidated");
    }
    EXPECT_EQ(store->membership().value(), nullptr);
}

TEST_F(MembershipStoreFixture, ReadDeniedKnowsTheDenialsAndNothingElse)
{
    struct Case {
        const char *name;
        std::exception_ptr error;
        bool denied;
    };
    const auto api = [](ApiExceptionType type, std::optional<qint64> code, std::optional<int> status) {
        return std::make_exception_ptr(ApiException(type, QStringLiteral("失败"), code, std::nullopt, status));
    };
    // Type, HTTP status and business code are each enough for a denial on their own: 40101 counts
    // even inside a 200. The codes are matched one by one, as 40301 is a denial and 40302 is not.
    const std::vector<Case> cases = {
        { "unauthorised type", api(ApiExceptionType::unauthorized, std::nullopt, std::nullopt), true },
        { "401", api(ApiExceptionType::server, std::nullopt, 401), true },
        { "403", api(ApiExceptionType::server, std::nullopt, 403), true },
        { "404", api(ApiExceptionType::server, std::nullopt, 404), true },
        { "40101 in a 200", api(ApiExceptionType::business, 40101, 200), true },
        { "40102", api(ApiExceptionType::business, 40102, std::nullopt), true },
        { "40301", api(ApiExceptionType::business, 40301, std::nullopt), true },
        { "40401", api(ApiExceptionType::business, 40401, std::nullopt), true },
        { "500", api(ApiExceptionType::server, std::nullopt, 500), false },
        { "400 with 40001", api(ApiExceptionType::business, 40001, 400), false },
        { "40302", api(ApiExceptionType::business, 40302, std::nullopt), false },
        { "not an api failure", std::make_exception_ptr(std::runtime_error("boom")), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // One store serves all rows, so a row that expects false after a true one also shows that
        // the latest error replaces the earlier verdict.
        store->deny(c.error);
        EXPECT_EQ(store->readDenied(), c.denied);
    }
}

TEST_F(MembershipStoreFixture, TheFirstRegistrationOfAResourceWins)
{
    int secondLoads = 0;
    const auto first = store->resource<int>(QStringLiteral("capabilities"), [] { return constant(1); });
    const auto again = store->resource<int>(QStringLiteral("capabilities"), [&secondLoads] {
        ++secondLoads;
        return constant(2);
    });
    EXPECT_EQ(first, again);
    EXPECT_EQ(runTask(again->read()), 1);
    EXPECT_EQ(secondLoads, 0);
    // A key stays bound to the type of its first registration, so asking for it as another type
    // throws. Looking up a key that was never registered gives null.
    EXPECT_THROW((void)store->resource<QString>(QStringLiteral("capabilities"), {}), std::logic_error);
    EXPECT_EQ(store->existing<int>(QStringLiteral("public")), nullptr);
}

TEST_F(MembershipStoreFixture, ADisposedStoreStopsItsTimerAndRefusesReads)
{
    refreshWith(statusAt(kStoreServerTime, 90s));
    // The timer for the 90 s transition is armed at this point, and the ten minutes below go well
    // past it.
    store->dispose();
    clock.advance(10min);
    EXPECT_EQ(statusRequests, 1);
    EXPECT_TRUE(throwsClientError(ClientError::Domain::Membership, ClientError::Kind::State, [&] { runTask(store->refresh()); }));
}

TEST(SameMembershipTest, ComparesTheMembershipAndNotTheClock)
{
    const MembershipStatus base = statusAt(kStoreServerTime, 60s);
    // Differs from base in the server time and in the transition, 08:00:15 against 08:01:00, and
    // still counts as the same membership.
    MembershipStatus moved = statusAt(kStoreServerTime + 5s, 10s);
    EXPECT_TRUE(sameMembership(base, moved));

    // Each entry changes one field on a fresh copy of base, so a field the comparison misses fails
    // under its own name.
    const std::vector<std::pair<const char *, std::function<void(MembershipStatus &)>>> changes = {
        { "revision", [](MembershipStatus &s) { s.entitlementRevision = QStringLiteral("rev-9"); } },
        { "active", [](MembershipStatus &s) { s.activeNow = true; } },
        { "reason", [](MembershipStatus &s) { s.purchaseReason.reset(); } },
        { "environment", [](MembershipStatus &s) { s.displayEnvironment = QStringLiteral("sandbox"); } },
        { "interval", [](MembershipStatus &s) { s.currentContiguousInterval = MembershipInterval { kStoreServerTime, kStoreServerTime + 1h }; } },
        { "future", [](MembershipStatus &s) { s.futureIntervals.append({ kStoreServerTime + 2h, kStoreServerTime + 3h }); } },
        { "source", [](MembershipStatus &s) { s.sources.append(MembershipSource { .orderId = QStringLiteral("o"), .channel = QStringLiteral("apple_iap") }); } },
        { "apple auto renew", [](MembershipStatus &s) { s.appleSubscription = AppleSubscriptionFacts { .autoRenew = false }; } },
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        MembershipStatus other = base;
        change(other);
        EXPECT_FALSE(sameMembership(base, other));
    }
    MembershipStatus emptyApple = base;
    // Facts with no field set equal no facts at all, whereas autoRenew set to false in the list
    // above is a fact and makes a difference.
    emptyApple.appleSubscription = AppleSubscriptionFacts {};
    EXPECT_TRUE(sameMembership(base, emptyApple)) << "absent facts count as none";
}

} // namespace
