/*
 * Drives a presence watch through a scripted transport and a fake clock, and checks the calls it
 * makes, their times, the values it announces and the lines it logs. Values come by two paths, the
 * query's answer and pushes, and both end up in one list. The watch judges itself through
 * conditions over a shared scope, so a test makes it stale by changing the scope's identity or
 * connection after the start. Time stands still until a test advances the clock, and events have
 * to be flushed afterwards for due work to run.
 */
#include "services/im/im_presence_watch.h"

#include "async/fire_and_forget.h"
#include "fake_presence_transport.h"
#include "platform/logging/log_recorder.h"
#include "services/im/im_presence_lane.h"
#include "services/im/presence_scope.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeClock;

const QString kPresencePeer = QStringLiteral("peer-1");
const SessionIdentity kPresenceAlice { 1, QStringLiteral("alice") };
const SessionIdentity kPresenceBob { 2, QStringLiteral("bob") };

// A watch over a fake transport, with the scope tests built the way the peer provider builds them.
class ImPresenceWatchTest : public ::testing::Test {
protected:
    // Comes before the lane and the transport because both are constructed with it, and members
    // are initialised in declaration order.
    FakeClock clock;
    std::shared_ptr<ImPresenceLane> lane = std::make_shared<ImPresenceLane>(clock);
    std::shared_ptr<PresenceScope> scope = std::make_shared<PresenceScope>();
    std::shared_ptr<FakePresenceTransport> transport = std::make_shared<FakePresenceTransport>(clock);
    // Shared with the live condition through a copied pointer, so changing the value also reaches
    // a watch that already exists.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    QList<ImUserPresence> seen;
    LogRecorder logs;
    std::unique_ptr<ImPresenceWatch> watch;

    // An identity has to be set before startWatch, which dereferences scope->identity().
    void SetUp() override
    {
        scope->setIdentity(kPresenceAlice);
        scope->setConnected(true);
    }

    void startWatch(const QString &peerId = kPresencePeer)
    {
        // The conditions hold the scope weakly, so they do not keep it alive, and a scope that is
        // gone reads as neither current nor connected.
        const std::weak_ptr<PresenceScope> weakScope = scope;
        // A copy taken now ties the watch to this account: after setIdentity(kPresenceBob) the
        // current condition turns false, even with the connection up.
        const SessionIdentity seenIdentity = *scope->identity();
        ImPresenceWatch::Test current = [weakScope, seenIdentity] {
            const auto target = weakScope.lock();
            return target && target->isCurrent(seenIdentity);
        };
        ImPresenceWatch::Test ready = [weakScope] {
            const auto target = weakScope.lock();
            return target && target->isConnected();
        };
        // Combines the flag with both other conditions, so clearing the flag stops live while
        // current and ready still hold.
        ImPresenceWatch::Test live = [current, ready, flag = alive] { return *flag && current() && ready(); };
        watch = std::make_unique<ImPresenceWatch>(
            transport, lane, peerId, ImPresenceWatch::Tests { current, ready, live }, clock);
        QObject::connect(
            watch.get(), &ImPresenceWatch::presenceChanged, [this](ImUserPresence value) { seen << value; });
        watch->start();
        flushPresenceEvents();
    }

    // Queues an empty turn and lets it run after the gap of the turn before.
    void nextTurn()
    {
        // The empty handler discards a failure of this turn, as the turn carries no work of its
        // own.
        fireAndForget(lane->run({}), [](std::exception_ptr) {});
        flushPresenceEvents();
        clock.advance(ImPresenceLane::kGap);
        flushPresenceEvents();
    }

    // The difference is in microseconds, so 2000000 becomes 2000 ms. At least one call must have
    // been recorded.
    [[nodiscard]] qint64 msSinceFirstCall(std::size_t index) const
    {
        return (transport->calls.at(index).at - transport->calls.front().at).count() / 1000;
    }
};

TEST_F(ImPresenceWatchTest, SubscribesThenQueriesOnceThenFollowsPushesForItsPeer)
{
    transport->answer = ImUserPresence::Offline;
    startWatch();
    EXPECT_EQ(
        transport->callTexts(), (QStringList { QStringLiteral("subscribe:peer-1"), QStringLiteral("query:peer-1") }));
    EXPECT_EQ(seen, QList<ImUserPresence> { ImUserPresence::Offline });

    // A push for another id must leave the list untouched.
    transport->push({ { QStringLiteral("someone-else"), ImUserPresence::Online } });
    transport->push({ { kPresencePeer, ImUserPresence::Online } });
    transport->push({ { kPresencePeer, ImUserPresence::UnLoggedIn } });
    EXPECT_EQ(
        seen, (QList<ImUserPresence> { ImUserPresence::Offline, ImUserPresence::Online, ImUserPresence::UnLoggedIn }));
    // Still the first subscribe and query: pushes are shown as they come and do not cause another
    // query.
    EXPECT_EQ(transport->calls.size(), 2U);
    EXPECT_TRUE(logs.lines(QStringLiteral("im.presence")).isEmpty());
}

TEST_F(ImPresenceWatchTest, APushDuringTheQueryWinsOverItsAnswer)
{
    // Holding the query open lets the push arrive between the question and its answer.
    transport->holdQueries = true;
    startWatch();
    ASSERT_EQ(transport->heldQueries.size(), 1U);
    transport->push({ { kPresencePeer, ImUserPresence::Online } });
    // This answer is older news than the push. Applying it would put a stale Offline over Online.
    transport->heldQueries.front().complete(ImUserPresence::Offline);
    flushPresenceEvents();
    EXPECT_EQ(seen, QList<ImUserPresence> { ImUserPresence::Online });
}

TEST_F(ImPresenceWatchTest, ResultsForAWatchThatIsNoLongerCurrentAreDropped)
{
    transport->holdQueries = true;
    startWatch();
    ASSERT_EQ(transport->heldQueries.size(), 1U);
    // The query is still open when the connection drops, so both paths, the push and the late
    // answer, meet a watch whose ready condition is false.
    scope->setConnected(false);
    transport->push({ { kPresencePeer, ImUserPresence::Online } });
    transport->heldQueries.front().complete(ImUserPresence::Offline);
    flushPresenceEvents();
    EXPECT_TRUE(seen.isEmpty());
}

// The length of subscribeTimesMs doubles as the expected number of attempts. failures may exceed
// it, which shows that the watch gives up before the failures run out.
struct PresenceRetryCase {
    const char *operation;
    qint64 code;
    int failures; // calls of the operation that fail
    QList<qint64> subscribeTimesMs; // when each subscribe ran, from the first
};

class ImPresenceWatchRetryTest : public ImPresenceWatchTest,
                                 public ::testing::WithParamInterface<PresenceRetryCase> { };

TEST_P(ImPresenceWatchRetryTest, ShowsUnknownLogsAndRetriesOnlyTheListedCodesTwice)
{
    const PresenceRetryCase &row = GetParam();
    for (int i = 0; i < row.failures; ++i)
        transport->failures[QString::fromLatin1(row.operation)].push_back(row.code);
    startWatch();
    // Small steps with a flush after each let a retry run at its due second and set the next delay
    // from there. A single 30 s jump would give late timestamps.
    for (int step = 0; step < 30; ++step) {
        clock.advance(1s);
        flushPresenceEvents();
    }
    // Another minute without a new subscribe shows that the last attempt really was the last.
    clock.advance(60s);
    flushPresenceEvents();

    // Subscribes are timed even when the query is what fails, because a retry starts again from
    // the subscribe.
    QList<qint64> subscribeTimes;
    for (std::size_t i = 0; i < transport->calls.size(); ++i) {
        if (transport->calls[i].text.startsWith(QStringLiteral("subscribe")))
            subscribeTimes << msSinceFirstCall(i);
    }
    EXPECT_EQ(subscribeTimes, row.subscribeTimesMs);

    const int attempts = static_cast<int>(row.subscribeTimesMs.size());
    // With 5 failures and 3 attempts, 3 are seen. With 2 failures and 3 attempts, 2 are seen and
    // the third attempt succeeds.
    const int failed = std::min(row.failures, attempts);
    const QString line = QStringLiteral(
        "User presence synchronization failed: operation=%1, code=%2, error=IM presence failed (code=%2)")
                             .arg(QString::fromLatin1(row.operation))
                             .arg(row.code);
    // QStringList(failed, line) repeats the line failed times. The single arg call for the code
    // fills both %2 places.
    EXPECT_EQ(logs.lines(QStringLiteral("im.presence")), QStringList(failed, line));
    EXPECT_EQ(seen.count(ImUserPresence::Unknown), failed);
    if (failed < attempts)
        EXPECT_EQ(seen.last(), ImUserPresence::Online);
}

// The rows with codes 1 and 70001 expect a single subscribe, since those codes are not retried.
INSTANTIATE_TEST_SUITE_P(Codes, ImPresenceWatchRetryTest,
    ::testing::Values(
        // 2 s after the first failure, a further 10 s after the second, then no more.
        PresenceRetryCase { "subscribe", 6012, 5, { 0, 2000, 12000 } },
        PresenceRetryCase { "subscribe", 2800, 1, { 0, 2000 } },
        PresenceRetryCase { "query", 6200, 2, { 0, 2000, 12000 } }, PresenceRetryCase { "subscribe", 1, 5, { 0 } },
        PresenceRetryCase { "query", 70001, 1, { 0 } }));

TEST_F(ImPresenceWatchTest, TheRetryCountIsNeverResetAndADisposedWatchDoesNotRetry)
{
    transport->failures[QStringLiteral("subscribe")] = { 6012 };
    startWatch();
    // Disposed before the 2 s retry delay has passed. The 30 s that follow cover both delays, so a
    // surviving retry would show up as a second subscribe.
    watch->dispose();
    clock.advance(30s);
    flushPresenceEvents();
    EXPECT_EQ(transport->callTexts().count(QStringLiteral("subscribe:peer-1")), 1);
}

TEST_F(ImPresenceWatchTest, DisposalDefersTheUnsubscriptionUntilTheConnectionIsBack)
{
    startWatch();
    // Going offline first makes the unsubscription impossible at the moment of disposal. The
    // transport is disposed at once, while the release waits in the lane.
    scope->setConnected(false);
    watch->dispose();
    EXPECT_TRUE(transport->disposed);
    clock.advance(1s);
    flushPresenceEvents();
    EXPECT_EQ(lane->pendingReleases(), 1);
    EXPECT_FALSE(transport->callTexts().contains(QStringLiteral("unsubscribe:peer-1")));

    scope->setConnected(true);
    nextTurn();
    EXPECT_EQ(transport->callTexts().last(), QStringLiteral("unsubscribe:peer-1"));
    EXPECT_EQ(lane->pendingReleases(), 0);
}

TEST_F(ImPresenceWatchTest, ADeferredUnsubscriptionIsDroppedAfterAnAccountSwitch)
{
    startWatch();
    scope->setConnected(false);
    watch->dispose();
    clock.advance(1s);
    flushPresenceEvents();
    // The connection returns, but for another account. Unsubscribing now would act on bob's
    // session, so the release is discarded without a call.
    scope->setIdentity(kPresenceBob);
    scope->setConnected(true);
    nextTurn();
    EXPECT_FALSE(transport->callTexts().contains(QStringLiteral("unsubscribe:peer-1")));
    EXPECT_EQ(lane->pendingReleases(), 0);
}

TEST_F(ImPresenceWatchTest, AWatchThatNeverSubscribedLeavesNothingToUnsubscribe)
{
    *alive = false;
    // With the flag off, live is false from the start although current and ready hold. The
    // transport is never called, so disposal has nothing to release.
    startWatch();
    watch->dispose();
    clock.advance(1s);
    flushPresenceEvents();
    EXPECT_TRUE(transport->calls.empty());
    EXPECT_EQ(lane->pendingReleases(), 0);
}

} // namespace
