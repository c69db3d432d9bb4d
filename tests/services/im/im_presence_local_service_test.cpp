/*
 * Runs presence watching against the in-memory IM service, with two clients, alice and bob, in
 * place of scripted answers. The follow helper joins a transport, the shared lane and a watch, and
 * appends what the watch announces to a list owned by the test. The tests then pump events until
 * that list reaches the expected length, so they depend on arrival rather than on fixed delays.
 * The last test leaves the watch out and listens to the transport directly.
 */
#include "services/im/im_presence_transport.h"
#include "services/im/im_presence_watch.h"

#include "platform/im/local_im_test_fixture.h"
#include "platform/logging/log_recorder.h"
#include "services/im/im_presence_lane.h"

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::drainEvents;

// The real transport over the in-memory service: alice follows bob while bob signs in and out.
class ImPresenceLocalServiceTest : public LocalImFixture {
protected:
    std::shared_ptr<ImPresenceLane> lane = std::make_shared<ImPresenceLane>(clock);

    // The signal handler keeps a reference to seen, so the list must outlive the returned watch.
    // The tests declare the list first, and locals are destroyed in reverse order.
    std::unique_ptr<ImPresenceWatch> follow(ImSdk &sdk, const QString &peerId, QList<ImUserPresence> &seen)
    {
        // The three conditions hold throughout, which leaves the service and the sign-in state to
        // decide the outcome.
        const ImPresenceWatch::Test yes = [] { return true; };
        std::shared_ptr<ImPresenceTransport> transport = createImPresenceTransport(sdk);
        auto watch = std::make_unique<ImPresenceWatch>(
            transport, lane, peerId, ImPresenceWatch::Tests { yes, yes, yes }, clock);
        // Connected before start() so that an early value cannot be missed.
        QObject::connect(
            watch.get(), &ImPresenceWatch::presenceChanged, [&seen](ImUserPresence value) { seen << value; });
        watch->start();
        return watch;
    }
};

TEST_F(ImPresenceLocalServiceTest, APeerSigningOutAndInReachesTheFollowerAsPushes)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    QList<ImUserPresence> seen;
    auto watch = follow(*alice->sdk, QStringLiteral("bob"), seen);
    testsupport::runUntil([&seen] { return !seen.isEmpty(); });
    EXPECT_EQ(seen, QList<ImUserPresence> { ImUserPresence::Online });
    EXPECT_EQ(imPresenceLabel(seen.last()), QStringLiteral("在线"));

    await(bob->sdk->logout());
    testsupport::runUntil([&seen] { return seen.size() == 2; });
    EXPECT_EQ(seen.last(), ImUserPresence::UnLoggedIn);
    EXPECT_EQ(imPresenceLabel(seen.last()), QStringLiteral("离线"));

    await(bob->sdk->login(QStringLiteral("bob"), service.issueUserSig(QStringLiteral("bob"), std::chrono::hours(1))));
    testsupport::runUntil([&seen] { return seen.size() == 3; });
    EXPECT_EQ(seen.last(), ImUserPresence::Online);
}

TEST_F(ImPresenceLocalServiceTest, AFollowerThatIsNotSignedInGetsUnknownAndNoRetry)
{
    auto alice = connect(QStringLiteral("alice"), false);
    auto bob = connect(QStringLiteral("bob"));
    QList<ImUserPresence> seen;
    LogRecorder logs;
    auto watch = follow(*alice->sdk, QStringLiteral("bob"), seen);
    testsupport::runUntil([&seen] { return !seen.isEmpty(); });
    EXPECT_EQ(seen, QList<ImUserPresence> { ImUserPresence::Unknown });
    const QStringList lines = logs.lines(QStringLiteral("im.presence"));
    // ASSERT rather than EXPECT, because lines.front() below is undefined on an empty list.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(
        lines.front().startsWith(QStringLiteral("User presence synchronization failed: operation=subscribe, code=")));
    // The failure line must not reveal whom the user was following.
    EXPECT_FALSE(lines.front().contains(QStringLiteral("bob")));
}

TEST_F(ImPresenceLocalServiceTest, ADisposedTransportHearsNoMorePushes)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    auto transport = createImPresenceTransport(*alice->sdk);
    QObject context;
    int pushes = 0;
    transport->changes().subscribe(&context, [&pushes](const QHash<QString, ImUserPresence> &) { ++pushes; });
    auto subscribing = transport->subscribe(QStringLiteral("bob"));
    await(std::move(subscribing));
    // An id that no client here signed in with completes with Unknown instead of throwing.
    auto querying = transport->query(QStringLiteral("nobody"));
    EXPECT_EQ(await(std::move(querying)), ImUserPresence::Unknown);
    transport->dispose();
    // The first test shows this sign-out reaching a live follower, so a count of zero is due to
    // dispose().
    await(bob->sdk->logout());
    testsupport::runUntilIdle();
    EXPECT_EQ(pushes, 0);
}

} // namespace
