/*
 * Checks how a chat peer's presence value follows the session, the connection and the foreground
 * state. start() builds a provider container over a fake clock and a fake chat client, and
 * follow() listens to one peer and collects its values in `seen`. A watch opens a transport
 * through the client's hook, and its calls go through a lane that keeps turns ImPresenceLane::kGap
 * apart. Time moves when a test advances the clock, and queued work then needs a flush before its
 * effects can be checked. The last test replaces the fake transport with one built on an in-memory
 * service shared by two accounts.
 */
#include "services/im/im_presence_providers.h"

#include "api/im/im_session_repository.h"
#include "api/im/im_session_repository_providers.h"
#include "async/fire_and_forget.h"
#include "fake_presence_transport.h"
#include "models/im/im_session.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_presence_lane.h"
#include "support/fake_im_chat_client.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeClock;
using testsupport::FakeImChatClient;

const QString kPresenceProviderPeer = QStringLiteral("peer-7");

// A login the service never answers while the gate stays open.
QCoro::Task<void> presenceLoginHeld(Completer<void> gate)
{
    // `gate` is taken by value so the coroutine frame holds its own handle, and the future is a
    // named local so that it lives across the suspension.
    auto waiting = gate.future();
    co_await std::move(waiting);
}

// Hands every connection attempt a ticket for the signed-in user.
class PresenceTicketRepository final : public ImSessionRepository {
public:
    explicit PresenceTicketRepository(FakeClock &clock)
        : m_clock(clock)
    {
    }
    // Read on each createSession call, so changing it in mid-test makes the next ticket belong to
    // another user.
    QString userId = QStringLiteral("alice");

    QCoro::Task<ImSession> createSession(bool) override
    {
        ImSession ticket;
        ticket.sdkAppId = LocalImService::kDefaultSdkAppId;
        ticket.imUserId = userId;
        ticket.userSig = QStringLiteral("sig");
        // The expiry is counted from the fake clock, which these tests advance by a few seconds at
        // most, so no ticket runs out during a test.
        ticket.expiresAt = m_clock.now() + std::chrono::hours(24);
        ticket.accountStatus = QStringLiteral("active");
        co_return ticket;
    }

private:
    FakeClock &m_clock;
};

// The chat client's transport is owned by the watch; the test keeps the fake it forwards to.
class ForwardingPresenceTransport final : public ImPresenceTransport {
public:
    // Shares ownership of the target, so its recorded calls and `disposed` flag stay readable
    // after the wrapper has been destroyed.
    explicit ForwardingPresenceTransport(std::shared_ptr<FakePresenceTransport> target)
        : m_target(std::move(target))
    {
    }
    QCoro::Task<ImUserPresence> query(QString peerId) override { return m_target->query(std::move(peerId)); }
    QCoro::Task<void> subscribe(QString peerId) override { return m_target->subscribe(std::move(peerId)); }
    QCoro::Task<void> unsubscribe(QString peerId) override { return m_target->unsubscribe(std::move(peerId)); }
    Broadcast<QHash<QString, ImUserPresence>> &changes() override { return m_target->changes(); }
    void dispose() override { m_target->dispose(); }

private:
    std::shared_ptr<FakePresenceTransport> m_target;
};

// A container whose chat connection runs over a fake chat client; every transport it opens is kept in
// `transports`, in order.
class ImPeerPresenceProviderTest : public ::testing::Test {
protected:
    // Declared first and so destroyed last: the container and the fakes hold pointers or
    // references to it.
    FakeClock clock;
    std::shared_ptr<FakeImChatClient> client = std::make_shared<FakeImChatClient>();
    std::shared_ptr<PresenceTicketRepository> tickets = std::make_shared<PresenceTicketRepository>(clock);
    std::vector<std::shared_ptr<FakePresenceTransport>> transports;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<SessionStore> store;
    QList<ImUserPresence> seen;
    ProviderSubscription subscription;
    // Not completed by these tests, so a login that waits on it does not finish.
    Completer<void> heldLogin;

    // Order matters: listening ends first, then the container goes, and the flush runs what that
    // queued while the fixture's members still exist. Two tests do these steps by hand, so it must
    // also work when the container is already gone.
    void TearDown() override
    {
        subscription.close();
        container.reset();
        flushPresenceEvents();
    }

    // Signs in `userId`, or nobody when it is nullopt, and lets the connection attempt run. A test
    // that wants the first login held must set onInitialize before calling this, because the flush
    // at the end already drives the connection.
    void start(std::optional<QString> userId = QStringLiteral("alice"))
    {
        client->onOpenPresenceTransport = [this]() -> std::unique_ptr<ImPresenceTransport> {
            transports.push_back(std::make_shared<FakePresenceTransport>(clock));
            return std::make_unique<ForwardingPresenceTransport>(transports.back());
        };
        std::optional<AuthTokenSnapshot> initial;
        if (userId)
            initial
                = AuthTokenSnapshot { QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), userId };
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(initial),
            imConnectionClockProvider.overrideWithValue(&clock),
            imSessionRepositoryProvider.overrideWithValue(tickets),
            imChatClientProvider.overrideWithValue(client),
        });
        store = container->read(sessionStoreProvider.notifier());
        (void)container->read(presenceScopeProvider);
        flushPresenceEvents();
    }

    void follow(const QString &peerId = kPresenceProviderPeer)
    {
        // The stored subscription keeps the peer watched after this returns; a later call replaces
        // it.
        subscription = container->listen(
            imPeerPresenceProvider(peerId), [this](ImUserPresence value) { seen << value; }, true);
        flushPresenceEvents();
    }

    [[nodiscard]] ImConnectionState connection() { return container->read(imConnectionStateProvider); }
    [[nodiscard]] ImUserPresence current(const QString &peerId = kPresenceProviderPeer)
    {
        return container->read(imPeerPresenceProvider(peerId));
    }
    void setForeground(bool foreground)
    {
        container->read(imPresenceForegroundProvider.notifier())->setForeground(foreground);
        flushPresenceEvents();
    }
    // Gives the lane a turn with no work of its own, so that deferred releases are looked at. The
    // first flush serves a lane that is free at once; advancing by kGap and flushing again serves
    // a turn that had to wait for the gap.
    void nextLaneTurn()
    {
        auto turn = container->read(presenceLaneProvider)->run({});
        fireAndForget(std::move(turn), [](std::exception_ptr) {});
        flushPresenceEvents();
        clock.advance(ImPresenceLane::kGap);
        flushPresenceEvents();
    }
};

TEST_F(ImPeerPresenceProviderTest, AConnectedForegroundSessionSubscribesQueriesAndFollowsPushes)
{
    start();
    ASSERT_EQ(connection(), ImConnectionState::Connected);
    follow();
    ASSERT_EQ(transports.size(), 1U);
    // Subscribe comes before query, and both belong to one lane turn: the clock has not moved
    // since start().
    EXPECT_EQ(transports[0]->callTexts(),
        (QStringList { QStringLiteral("subscribe:peer-7"), QStringLiteral("query:peer-7") }));
    EXPECT_EQ(current(), ImUserPresence::Online);

    transports[0]->push({ { kPresenceProviderPeer, ImUserPresence::Offline } });
    flushPresenceEvents();
    // The list begins with Unknown, the value held before the query was answered.
    EXPECT_EQ(
        seen, (QList<ImUserPresence> { ImUserPresence::Unknown, ImUserPresence::Online, ImUserPresence::Offline }));
}

TEST_F(ImPeerPresenceProviderTest, TwoPeersOpenedOneRightAfterTheOtherSubscribeAtLeastTheGapApart)
{
    start();
    auto first = container->listen(imPeerPresenceProvider(QStringLiteral("p1")), [](ImUserPresence) {});
    auto second = container->listen(imPeerPresenceProvider(QStringLiteral("p2")), [](ImUserPresence) {});
    flushPresenceEvents();
    // Both transports open at once; the gap holds back their calls, so the second has made none
    // yet.
    ASSERT_EQ(transports.size(), 2U);
    EXPECT_EQ(transports[1]->calls.size(), 0U);
    clock.advance(ImPresenceLane::kGap);
    flushPresenceEvents();
    ASSERT_EQ(transports[1]->calls.size(), 2U);
    // Counts microseconds: from the first peer's query (calls[1]) to the second peer's subscribe
    // (calls[0]) at least 300,000, or 300 ms, must pass.
    EXPECT_GE((transports[1]->calls[0].at - transports[0]->calls[1].at).count(), 300'000);
}

TEST_F(ImPeerPresenceProviderTest, WithoutAUserAConnectionOrAPeerItIsUnknownAndAsksNothing)
{
    struct Case {
        const char *name;
        std::optional<QString> userId;
        QString peerId;
        bool connects;
    };
    const Case cases[] = {
        { "no user", std::nullopt, kPresenceProviderPeer, true },
        { "blank peer", QStringLiteral("alice"), QStringLiteral("  \t"), true },
        { "not connected", QStringLiteral("alice"), kPresenceProviderPeer, false },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // A new client per row starts callCount from zero, and it has to be in place before
        // start() puts it into the container.
        client = std::make_shared<FakeImChatClient>();
        if (!row.connects)
            client->onInitialize = [this](ImSession) { return presenceLoginHeld(heldLogin); };
        transports.clear();
        seen.clear();
        start(row.userId);
        follow(row.peerId);
        EXPECT_EQ(current(row.peerId), ImUserPresence::Unknown);
        EXPECT_EQ(client->callCount(QStringLiteral("openPresenceTransport")), 0);
        // The next row builds its own container, so this one is taken down here.
        TearDown();
    }
}

TEST_F(ImPeerPresenceProviderTest, TheBackgroundEndsTheWatchAndItsUnsubscriptionRunsAtTheNextTurn)
{
    start();
    follow();
    ASSERT_EQ(current(), ImUserPresence::Online);
    setForeground(false);
    EXPECT_EQ(current(), ImUserPresence::Unknown);
    EXPECT_TRUE(transports[0]->disposed);
    // The subscribe turn ran at this same fake time, so the unsubscription has to wait out the
    // gap, while the value and the disposal changed without it.
    clock.advance(ImPresenceLane::kGap);
    flushPresenceEvents();
    EXPECT_EQ(transports[0]->callTexts().last(), QStringLiteral("unsubscribe:peer-7"));
    EXPECT_EQ(transports.size(), 1U);

    setForeground(true);
    // The new transport opens at once, but its calls wait for a further gap after the
    // unsubscription, hence the second advance.
    ASSERT_EQ(transports.size(), 2U);
    clock.advance(ImPresenceLane::kGap);
    flushPresenceEvents();
    EXPECT_EQ(current(), ImUserPresence::Online);
}

TEST_F(ImPeerPresenceProviderTest, AnUnsubscriptionDeferredWhileDisconnectedIsDroppedAfterAnAccountSwitch)
{
    start();
    follow();
    // Installed before the disconnect, so that a reconnect attempt hangs in its login and the
    // session stays down.
    client->onInitialize = [this](ImSession) { return presenceLoginHeld(heldLogin); };
    client->emitState(ImConnectionState::Disconnected);
    flushPresenceEvents();
    ASSERT_NE(connection(), ImConnectionState::Connected);
    EXPECT_EQ(current(), ImUserPresence::Unknown);
    nextLaneTurn();
    // The lane had its turn, but with the connection down the release stays queued instead of
    // running or being dropped.
    EXPECT_EQ(container->read(presenceLaneProvider)->pendingReleases(), 1);

    client->onInitialize = {};
    // Tickets must name bob before the session changes, since the switch can ask for a new one.
    tickets->userId = QStringLiteral("bob");
    // Mind the order: `entry_home` is the second argument here but the third value of
    // AuthTokenSnapshot in start().
    store->setSession(QStringLiteral("a2"), QStringLiteral("entry_home"), QStringLiteral("r2"),
        { .persist = false, .userId = QStringLiteral("bob") });
    // Small steps with a flush after each let a timer armed by one step's work fire in a later
    // step; a single jump of five seconds would leave it waiting.
    for (int i = 0; i < 5; ++i) {
        clock.advance(1s);
        flushPresenceEvents();
    }
    ASSERT_EQ(connection(), ImConnectionState::Connected);
    nextLaneTurn();
    EXPECT_EQ(container->read(presenceLaneProvider)->pendingReleases(), 0);
    // This unsubscription belongs to alice's watch and must not go out once bob is signed in.
    EXPECT_FALSE(transports[0]->callTexts().contains(QStringLiteral("unsubscribe:peer-7")));
    EXPECT_EQ(current(), ImUserPresence::Online);
}

// Two accounts on one in-memory service: alice follows bob through the real transport.
TEST_F(ImPeerPresenceProviderTest, OnlineAndOfflineFlowBetweenTwoAccountsOnOneService)
{
    LocalImService service(clock);
    service.addAccount(QStringLiteral("alice"), QStringLiteral("Alice"));
    service.addAccount(QStringLiteral("bob"), QStringLiteral("Bob"));
    LocalImSdk alice(service, clock);
    LocalImSdk bob(service, clock);
    for (auto [sdk, id] :
        { std::pair { &alice, QStringLiteral("alice") }, std::pair { &bob, QStringLiteral("bob") } }) {
        (void)testsupport::runTask(sdk->initSdk(service.sdkAppId(), nullptr));
        const auto login = testsupport::runTask(sdk->login(id, service.issueUserSig(id, std::chrono::hours(1))));
        ASSERT_EQ(login.code, 0);
    }

    start();
    // Has to come after start(), which installs its own hook, and before follow(), which opens the
    // transport.
    client->onOpenPresenceTransport = [&alice]() { return createImPresenceTransport(alice); };
    follow(QStringLiteral("bob"));
    testsupport::runUntil([this] { return current(QStringLiteral("bob")) != ImUserPresence::Unknown; });
    EXPECT_EQ(imPresenceLabel(current(QStringLiteral("bob"))), QStringLiteral("在线"));

    (void)testsupport::runTask(bob.logout());
    testsupport::runUntil([this] { return current(QStringLiteral("bob")) != ImUserPresence::Online; });
    // A logout arrives as UnLoggedIn, a separate value from Offline, though its label reads as
    // offline.
    EXPECT_EQ(current(QStringLiteral("bob")), ImUserPresence::UnLoggedIn);
    EXPECT_EQ(imPresenceLabel(current(QStringLiteral("bob"))), QStringLiteral("离线"));

    // The transport refers to the local `alice`, so the container must go before the test body
    // ends; TearDown runs after these locals are destroyed.
    subscription.close();
    container.reset();
    flushPresenceEvents();
}

} // namespace
