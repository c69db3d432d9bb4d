/*
 * Checks how the chat client turns SDK callbacks into connection states and events, and when it
 * passes received messages to the chat read cache. Some tests fire the kept listener pointers
 * directly and compare at once; others let a second account act on the local service and must run
 * the event loop until the effect arrives. States and events are collected in two lists that tests
 * clear between steps. The cache tests turn on order: the cache is bound first, and the login
 * after it accepts that binding.
 */
#include "services/im/tencent_im_chat_client_fixture.h"

#include "platform/im/im_sdk_listeners.h"
#include "platform/storage/in_memory_secure_store.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/chat_read_cache.h"

#include <QTemporaryDir>

using namespace std::chrono_literals;

namespace {

using State = ImConnectionState;

// Only the user id is filled in, as the group tests need no more to tell members apart.
ImSdkGroupMemberInfo eventsTestMember(const QString &userId)
{
    ImSdkGroupMemberInfo member;
    member.userId = userId;
    return member;
}

} // namespace

class TencentImChatClientEventsTest : public TencentImChatClientFixture {
protected:
    void SetUp() override
    {
        TencentImChatClientFixture::SetUp();
        logIn();
        // Logging in produces states and events of its own; clearing them lets each test compare
        // complete lists.
        states.clear();
        events.clear();
    }
};

TEST_F(TencentImChatClientEventsTest, ConnectionCallbacksGiveStatesThenEvents)
{
    // An unknown code falls back to a transient failure. An expired signature also gives the
    // Failed state, but its event is a session expiry and not a connection failure, while
    // connecting changes the state without any event.
    const struct {
        const char *name;
        std::function<void(ImSdkConnectionListener &)> callback;
        QList<State> states;
        QList<ImEvent> events;
    } cases[] = {
        { "rejected account", [](auto &l) { l.onConnectFailed(70051, QStringLiteral("desc")); }, { State::Failed },
            { ImConnectionFailed { 70051, ImFailureKind::AccountRejected } } },
        { "unknown code", [](auto &l) { l.onConnectFailed(9999, QString()); }, { State::Failed },
            { ImConnectionFailed { 9999, ImFailureKind::Transient } } },
        { "kicked", [](auto &l) { l.onKickedOffline(); }, { State::KickedOut }, { ImSessionKickedOut {} } },
        { "signature expired", [](auto &l) { l.onUserSigExpired(); }, { State::Failed }, { ImSessionExpired {} } },
        { "connecting", [](auto &l) { l.onConnecting(); }, { State::Connecting }, {} },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        states.clear();
        events.clear();
        // Runs the client's handler directly, so the results are compared without running the
        // event loop.
        row.callback(*sdk->connectionListener);
        EXPECT_EQ(states, row.states);
        EXPECT_EQ(events, row.events);
    }
}

TEST_F(TencentImChatClientEventsTest, ALoginElsewhereOnTheServiceKicksTheClientOut)
{
    // A second SDK logs in with the same account, which makes the service push the first one out.
    LocalImSdk elsewhere(service, clock);
    ASSERT_TRUE(await(elsewhere.initSdk(service.sdkAppId(), nullptr)).data);
    ASSERT_EQ(
        await(elsewhere.login(QStringLiteral("alice"), service.issueUserSig(QStringLiteral("alice"), 1h))).code, 0);
    // The kick arrives through the event loop, so the test waits for the state before comparing.
    testsupport::runUntil([this] { return !states.isEmpty(); });
    EXPECT_EQ(states, QList<State>({ State::KickedOut }));
    EXPECT_EQ(events, QList<ImEvent>({ ImSessionKickedOut {} }));
}

TEST_F(TencentImChatClientEventsTest, TwoAccountsExchangeAMessageThatIsRememberedAndThenRecalled)
{
    const ImSdkMessage sent = bobSends(QStringLiteral("你好"));
    testsupport::runUntil([this] { return !eventsOf<ImMessageReceived>().isEmpty(); });

    const ImMessage received = eventsOf<ImMessageReceived>().first().message;
    EXPECT_EQ(received.id, sent.msgId);
    EXPECT_EQ(received.conversationKey, ImConversationKey::c2c(QStringLiteral("bob")));
    EXPECT_FALSE(received.isMine);
    // Handles are looked up by account and message id. One exists after the message was received
    // and is gone after the recall.
    auto &handles = TencentImChatClientTestAccess::handles(*client);
    ASSERT_TRUE(handles.findByMessageId(QStringLiteral("alice"), sent.msgId).has_value());

    events.clear();
    ASSERT_EQ(await(bob().revokeMessage(sent)).code, 0);
    testsupport::runUntil([this] { return !eventsOf<ImMessageRecalled>().isEmpty(); });
    // Waiting stops at the recall event; draining lets whatever follows it, such as the sync
    // request, arrive as well.
    testsupport::drainEvents();
    const QList<ImEvent> expected { ImMessageRecalled { sent.msgId, received.conversationKey, received.sentAt },
        ImConversationSyncRequested {} };
    // Other kinds of event may arrive in between, so only recalls and sync requests are kept, in
    // their original order.
    QList<ImEvent> recallEvents;
    for (const auto &event : events)
        if (std::holds_alternative<ImMessageRecalled>(event)
            || std::holds_alternative<ImConversationSyncRequested>(event))
            recallEvents << event;
    // Only the first two are compared, so further sync requests do no harm.
    EXPECT_EQ(recallEvents.mid(0, 2), expected);
    EXPECT_FALSE(handles.findByMessageId(QStringLiteral("alice"), sent.msgId).has_value());
}

TEST_F(TencentImChatClientEventsTest, ConversationCallbacks)
{
    ImSdkConversation unmappable; // no id and no target: not the service's system conversation either
    unmappable.type = static_cast<int>(ImSdkConversationType::C2c);
    sdk->conversationListener->onConversationChanged({ unmappable });
    // Even a conversation that cannot be mapped to a key asks for a sync.
    EXPECT_EQ(events, QList<ImEvent>({ ImConversationSyncRequested {} }));

    events.clear();
    // Neither id has a "c2c_" or "group_" prefix, so nothing is left to report and no event is
    // sent.
    sdk->conversationListener->onConversationDeleted({ QStringLiteral("system"), QStringLiteral("x_bob") });
    EXPECT_TRUE(events.isEmpty());

    // The unknown id in the middle is dropped, and the other two arrive in one event in their
    // given order.
    sdk->conversationListener->onConversationDeleted(
        { QStringLiteral("c2c_bob"), QStringLiteral("other"), QStringLiteral("group_@TGS#1") });
    EXPECT_EQ(events,
        QList<ImEvent>({ ImConversationsDeleted {
            { ImConversationKey::c2c(QStringLiteral("bob")), ImConversationKey::group(QStringLiteral("@TGS#1")) } } }));
}

TEST_F(TencentImChatClientEventsTest, GroupCallbacksEndAccessOnlyForTheLoggedInUser)
{
    const QString group = QStringLiteral("@TGS#1");
    // The flag in the access event is false when the user left or was removed, and true when the
    // group itself ended.
    const struct {
        const char *name;
        std::function<void(ImSdkGroupListener &)> callback;
        QList<ImEvent> events;
    } cases[] = {
        { "another member left", [&](auto &l) { l.onMemberLeave(group, eventsTestMember(QStringLiteral("bob"))); },
            {} },
        { "I left", [&](auto &l) { l.onMemberLeave(group, eventsTestMember(QStringLiteral("alice"))); },
            { ImGroupAccessEnded { group, false } } },
        { "I was kicked",
            [&](auto &l) {
                // Alice is second in the list of removed members, so the client has to search the
                // whole list and ignore who did the removing.
                l.onMemberKicked(group, eventsTestMember(QStringLiteral("bob")),
                    { eventsTestMember(QStringLiteral("carol")), eventsTestMember(QStringLiteral("alice")) });
            },
            { ImGroupAccessEnded { group, false } } },
        { "quit with padding", [&](auto &l) { l.onQuitFromGroup(QStringLiteral(" @TGS#1 ")); },
            { ImGroupAccessEnded { group, false } } },
        { "blank group", [&](auto &l) { l.onQuitFromGroup(QStringLiteral("  ")); }, {} },
        { "dismissed", [&](auto &l) { l.onGroupDismissed(group, {}); }, { ImGroupAccessEnded { group, true } } },
        { "recycled", [&](auto &l) { l.onGroupRecycled(group, {}); }, { ImGroupAccessEnded { group, true } } },
        { "name changed",
            [&](auto &l) {
                l.onGroupInfoChanged(group, { { 1, QStringLiteral("新名字") } });
            },
            {} },
        { "owner changed",
            [&](auto &l) {
                // The owner change is second too: one matching entry anywhere in the list is
                // enough.
                l.onGroupInfoChanged(group, { { 1, QStringLiteral("x") }, { kImSdkGroupChangeOwner, {} } });
            },
            { ImGroupGovernanceChanged { group } } },
        { "admin granted", [&](auto &l) { l.onGrantAdministrator(group, {}, {}); },
            { ImGroupGovernanceChanged { group } } },
        { "admin revoked", [&](auto &l) { l.onRevokeAdministrator(group, {}, {}); },
            { ImGroupGovernanceChanged { group } } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty list, so rows without an expected event really prove
        // silence.
        events.clear();
        row.callback(*sdk->groupListener);
        EXPECT_EQ(events, row.events);
    }

    // Logged out: access ends are not reported, governance changes still are.
    await(client->logout());
    events.clear();
    sdk->groupListener->onGroupDismissed(group, {});
    // Fired after the dismissal, this one still yields an event, which also shows that the
    // listener was reached.
    sdk->groupListener->onGrantAdministrator(group, {}, {});
    EXPECT_EQ(events, QList<ImEvent>({ ImGroupGovernanceChanged { group } }));
}

TEST_F(TencentImChatClientEventsTest, ReceiptsAreReportedOnlyWhileLoggedIn)
{
    // Two receipts from the same peer in one batch are merged, with the later time kept.
    sdk->messageListener->onRecvC2cReadReceipt({ { QStringLiteral("bob"), 100 }, { QStringLiteral("bob"), 200 } });
    const auto c2c = eventsOf<ImC2cReadReceipt>();
    ASSERT_EQ(c2c.size(), 1); // one per peer, the latest time
    EXPECT_EQ(c2c.first().peerImUserId, QStringLiteral("bob"));
    // The SDK gives seconds, the client an instant in milliseconds: 200 becomes 200'000.
    EXPECT_EQ(c2c.first().readAt, Instant::fromMillis(200'000));

    sdk->messageListener->onRecvMessageReadReceipts({ { QStringLiteral("@TGS#1"), QStringLiteral("m1"), 2, 3 } });
    EXPECT_EQ(eventsOf<ImGroupReadReceipt>(),
        QList<ImGroupReadReceipt>({ { QStringLiteral("@TGS#1"), QStringLiteral("m1"), 2, 3 } }));

    await(client->logout());
    // Removes the receipts from above and anything the logout itself reported.
    events.clear();
    sdk->messageListener->onRecvC2cReadReceipt({ { QStringLiteral("bob"), 300 } });
    sdk->messageListener->onRecvMessageReadReceipts({ { QStringLiteral("@TGS#1"), QStringLiteral("m2"), 1, 0 } });
    EXPECT_TRUE(events.isEmpty());
}

// The chat read cache hears what the client reads and receives, but only for the account whose login
// accepted the cache's epoch.
class TencentImChatClientReadCacheTest : public TencentImChatClientFixture {
protected:
    void SetUp() override
    {
        // Checked first, because the cache files are placed in this directory.
        ASSERT_TRUE(cacheDir.isValid());
        TencentImChatClientFixture::SetUp();
        cache = std::make_shared<ChatReadCache>(true, std::make_shared<NativeChatCacheFiles>(cacheDir.path()),
            secureStore, QStringLiteral("prod:https://api.example.com/api/v1"), clock);
        // The client exists only after the base SetUp. No login happens here, so each test can
        // bind the cache before it logs in.
        client->attachReadCache(cache);
    }

    void TearDown() override
    {
        TencentImChatClientFixture::TearDown();
        // Closing is a task, so it is run to its end here, while the directory and the store still
        // exist.
        testsupport::runTask(cache->close());
    }

    // Binds the cache to an account and a generation. The chat session is built for alice each
    // time, so a test can move the cache from u1 to u2 while the chat user stays the same.
    void bindCache(const QString &userId, qint64 generation)
    {
        cache->configure(userId, generation);
        ImSession chatLogin = session(QStringLiteral("alice"));
        chatLogin.environment = QStringLiteral("prod");
        chatLogin.accountStatus = QStringLiteral("active");
        await(cache->bind(chatLogin));
    }

    // Reads from the cache and not through the client, so it shows only what was really stored.
    QList<ImMessage> cachedFromBob() { return await(cache->read(ImConversationKey::c2c(QStringLiteral("bob")))); }

    // Members are destroyed in reverse order, so this fixture lets go of the cache before the
    // store and the directory it was built on.
    QTemporaryDir cacheDir;
    InMemorySecureStore secureStore;
    std::shared_ptr<ChatReadCache> cache;
};

TEST_F(TencentImChatClientReadCacheTest, ReceivedMessagesReachTheCacheOnlyUnderTheAcceptedEpoch)
{
    // Comes before the login, which is the moment the client accepts the cache's epoch.
    bindCache(QStringLiteral("u1"), 1);
    logIn();
    const QString first = bobSends(QStringLiteral("one")).msgId;
    // The write follows the message asynchronously, so the test polls the cache.
    testsupport::runUntil([&] { return !cachedFromBob().isEmpty(); });
    EXPECT_EQ(cachedFromBob().first().id, first);

    // The cache moves to another account without a new chat login: the client must not write into it.
    bindCache(QStringLiteral("u2"), 2);
    bobSends(QStringLiteral("two"));
    // The client still reports the second message; only the write to the cache is withheld.
    testsupport::runUntil([this] { return eventsOf<ImMessageReceived>().size() == 2; });
    // Gives a mistaken write time to land; without this the empty check could pass too early.
    testsupport::runUntilIdle();
    EXPECT_TRUE(cachedFromBob().isEmpty());

    // The next login accepts the new epoch.
    logIn();
    const QString third = bobSends(QStringLiteral("three")).msgId;
    testsupport::runUntil([&] { return !cachedFromBob().isEmpty(); });
    EXPECT_EQ(cachedFromBob().last().id, third);
}
