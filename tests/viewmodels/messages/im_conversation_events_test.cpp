/*
 * Drives the conversation list through a fake chat client and a fake HTTP server, and checks what
 * live events, refreshes, removals and reconnections do to it. Tests start from a loaded list,
 * emit an event, let the event loop run, then compare the shown rows with the number of service
 * reads or server requests. Updates and deletions are merged into the list in place, whereas a
 * received message or a sync request leads to a reload from the fixture's conversations. Recall
 * notices have to survive such reloads until something newer arrives. Counts are taken before an
 * event and compared as differences, so the initial load does not disturb them.
 */
#include "im_conversation_fixture.h"

#include "api/chat/group_governance_providers.h"
#include "async/event_loop.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "stores/friends/friend_list_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <algorithm>
#include <functional>

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;

// The id is derived from the minute, so two messages of one test need different minutes to be
// different messages. With mine set, the sender becomes "me" but the conversation is still the one
// with peer.
ImMessage inbound(const QString &peer, int minute, bool mine = false)
{
    ImMessage message;
    message.id = QStringLiteral("m-") + QString::number(minute);
    message.conversationKey = ImConversationKey::c2c(peer);
    message.senderId = mine ? QStringLiteral("me") : peer;
    message.sentAt = minutesAfterEpoch(minute);
    message.isMine = mine;
    return message;
}

// Returns a pointer into the given list, or null if the key is absent. The list must be a named
// object that outlives the pointer; a temporary would leave it dangling.
const ImConversation *conversationOf(const QList<ImConversation> &list, const QString &value)
{
    for (const ImConversation &conversation : list) {
        if (conversation.key.value() == value)
            return &conversation;
    }
    return nullptr;
}

struct LoadedList : ConversationListFixture {
    LoadedList()
    {
        // Set before start and load, since this is what the service lists. By time the shown order
        // is b at 20, a at 10, g at 5.
        conversations = { c2c(QStringLiteral("a"), 10), c2c(QStringLiteral("b"), 20), group(QStringLiteral("g"), 5) };
        start();
        load();
    }
    int reads() const { return im.client->callCount(QStringLiteral("loadConversations")); }
    // Gives nullopt both for a conversation that is not listed and for one without a last message,
    // so comparing it with a text fails in either case.
    [[nodiscard]] std::optional<QString> summaryOf(const QString &value) const
    {
        const QList<ImConversation> shown = list().valueOr({});
        const ImConversation *conversation = conversationOf(shown, value);
        return conversation ? conversation->lastMessageText : std::nullopt;
    }
    // The chat client answers after a turn of the event loop, as the real one does.
    void answerLater()
    {
        // Waiting a turn keeps a call open long enough for a second one to overlap it. With an
        // immediate answer the first refresh could finish before the second began, and joining
        // would go untested.
        im.client->onLoadConversations = [this]() -> QCoro::Task<QList<ImConversation>> {
            auto later = afterCurrentEvent();
            co_await std::move(later);
            // Copied after the wait, so the answer holds the conversations as they are when it is
            // given, not when it was asked for.
            QList<ImConversation> listed = conversations;
            co_return listed;
        };
        im.client->onRemoveConversationFromList = [](ImConversationKey) -> QCoro::Task<void> {
            auto later = afterCurrentEvent();
            co_await std::move(later);
        };
    }
    // Lets work queued by an event run first, then waits for the list to settle. Checking a
    // summary right after emitting a message could see the list from before its reload.
    void settleRefreshes()
    {
        testsupport::runUntilSettled();
        waitSettled();
    }
};

TEST(ImConversationEventsTest, UpdatesMergeAndDeletionsRemoveWithoutAReload)
{
    LoadedList f;
    const int reads = f.reads();
    ImConversation newer = c2c(QStringLiteral("a"), 30);
    newer.unreadCount = 2;
    // Moves a from minute 10 to 30, ahead of b at 20, and adds the unknown c at minute 1, which
    // lands after g at 5.
    f.im.client->emitEvent(ImConversationUpdated { { newer, c2c(QStringLiteral("c"), 1) } });
    EXPECT_EQ(f.shownKeys(),
        QStringList(
            { QStringLiteral("c2c:a"), QStringLiteral("c2c:b"), QStringLiteral("group:g"), QStringLiteral("c2c:c") }));
    EXPECT_EQ(f.list().value().first().unreadCount, 2);
    f.im.client->emitEvent(ImConversationsDeleted { { ImConversationKey::c2c(QStringLiteral("b")) } });
    EXPECT_EQ(
        f.shownKeys(), QStringList({ QStringLiteral("c2c:a"), QStringLiteral("group:g"), QStringLiteral("c2c:c") }));
    // Gives a wrongly scheduled reload the chance to run before the reads are compared.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.reads(), reads);
}

// One live event and what a full merge of the list makes of it.
struct LiveEventCase {
    const char *name;
    ImEvent event;
    // Takes the expected list from before the event and returns the one after it, so the cases can
    // be chained.
    std::function<QList<ImConversation>(const QList<ImConversation> &)> merged;
};

// The unread count is overwritten as well, with 0 unless one is given; a caller that wants to keep
// a count has to pass it.
ImConversation withText(ImConversation conversation, const QString &text, qint64 unread = 0)
{
    conversation.lastMessageText = text;
    conversation.unreadCount = unread;
    return conversation;
}

// The cases run in this order on one list, so later ones build on earlier ones: e is lifted to
// minute 40 first and recalled there near the end. Reordering them changes what they exercise.
QList<LiveEventCase> liveEventCases()
{
    const auto updated = [](QList<ImConversation> incoming) {
        // Captures by value, because the returned function is called after the argument is gone.
        // The incoming conversations are sorted before the merge, so the expectation does not hang
        // on their order in the event.
        return [incoming](const QList<ImConversation> &list) {
            return mergeImConversations(list, sortImConversations(incoming));
        };
    };
    const auto deleted = [](QList<ImConversationKey> keys) {
        return [keys](const QList<ImConversation> &list) { return removeImConversations(list, keys); };
    };
    const ImConversationKey b = ImConversationKey::c2c(QStringLiteral("b"));
    const ImConversationKey e = ImConversationKey::c2c(QStringLiteral("e"));
    return {
        { "a message lifts a conversation", ImConversationUpdated { { withText(c2c(QStringLiteral("e"), 40), QStringLiteral("新消息"), 1) } },
            updated({ withText(c2c(QStringLiteral("e"), 40), QStringLiteral("新消息"), 1) }) },
        { "a read receipt clears a count in place", ImConversationUpdated { { c2c(QStringLiteral("c"), 20) } },
            updated({ c2c(QStringLiteral("c"), 20) }) },
        { "a draft moves a conversation into others of its time",
            ImConversationUpdated { { withText(c2c(QStringLiteral("f"), 30), QStringLiteral("[草稿] 好的")) } },
            updated({ withText(c2c(QStringLiteral("f"), 30), QStringLiteral("[草稿] 好的")) }) },
        { "a conversation moves down into others of its time", ImConversationUpdated { { c2c(QStringLiteral("a"), 10) } },
            updated({ c2c(QStringLiteral("a"), 10) }) },
        { "a conversation is pinned", ImConversationUpdated { { group(QStringLiteral("g"), 20, true) } },
            updated({ group(QStringLiteral("g"), 20, true) }) },
        { "a new conversation arrives among others of its time", ImConversationUpdated { { c2c(QStringLiteral("n"), 20) } },
            updated({ c2c(QStringLiteral("n"), 20) }) },
        { "a burst with a conversation named twice",
            ImConversationUpdated { { c2c(QStringLiteral("d"), 50), c2c(QStringLiteral("m"), 30), c2c(QStringLiteral("a"), 5),
                c2c(QStringLiteral("d"), 45) } },
            updated({ c2c(QStringLiteral("d"), 50), c2c(QStringLiteral("m"), 30), c2c(QStringLiteral("a"), 5),
                c2c(QStringLiteral("d"), 45) }) },
        { "a message is recalled", ImMessageRecalled { QStringLiteral("x"), e, minutesAfterEpoch(40) },
            [e](const QList<ImConversation> &list) {
                // A recall rewrites the text and clears the mention flag but leaves the time
                // alone, so the conversation keeps its place.
                QList<ImConversation> recalled = list;
                for (ImConversation &conversation : recalled) {
                    if (conversation.key == e) {
                        conversation.lastMessageText = QStringLiteral("消息已撤回");
                        conversation.hasUnreadMention = false;
                    }
                }
                return recalled;
            } },
        { "a conversation is deleted", ImConversationsDeleted { { b } }, deleted({ b }) },
    };
}

// Every live event touches only its conversations: the list ends where a full merge of the same events puts every
// conversation (those of one pin and time included), tells its readers the change from the list before, and is
// read from the chat service no more; a reload afterwards lists the service's conversations again.
TEST(ImConversationEventsTest, LiveEventsEndWhereAFullMergeOfTheSameEventsDoes)
{
    ConversationListFixture f;
    ImConversation counted = c2c(QStringLiteral("c"), 20);
    counted.unreadCount = 3;
    ImConversation mentioned = group(QStringLiteral("g"), 20);
    mentioned.hasUnreadMention = true;
    // Built with ties on purpose: a and b share minute 30, c, d and g share 20, e and f share 10.
    // The pinned p has the oldest time. Events that move a conversation into such a group show
    // whether ties are ordered as in a full merge.
    f.conversations = { c2c(QStringLiteral("p"), 1, true), c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 30),
        counted, c2c(QStringLiteral("d"), 20), mentioned, c2c(QStringLiteral("e"), 10), c2c(QStringLiteral("f"), 10) };
    f.start();
    f.load();
    const int reads = f.im.client->callCount(QStringLiteral("loadConversations"));
    // The expected list is carried from case to case and never reset from the controller, so a
    // wrong position would also show up in later cases.
    QList<ImConversation> merged = sortImConversations(f.conversations);
    ASSERT_EQ(f.list().value(), merged);
    for (const LiveEventCase &testCase : liveEventCases()) {
        SCOPED_TRACE(testCase.name);
        // Keeps the list from before the event, which changesFrom needs as its starting point.
        const ImConversationList before = *f.controller()->state().maybeValue();
        f.im.client->emitEvent(testCase.event);
        merged = testCase.merged(merged);
        const ImConversationList after = *f.controller()->state().maybeValue();
        EXPECT_EQ(after.toList(), merged);
        const std::optional<QList<const ImConversationListChange *>> changes = after.changesFrom(before);
        ASSERT_TRUE(changes.has_value()) << "the list tells what the event changed";
        // One event makes one change, even the burst that names four conversations.
        EXPECT_EQ(changes->size(), 1);
    }
    testsupport::runUntilSettled();
    EXPECT_EQ(f.im.client->callCount(QStringLiteral("loadConversations")), reads);

    testsupport::runTask(f.controller()->refresh());
    // The events never touched the fixture's conversations, so the reload undoes them: c has 3
    // unread again and b is back.
    QList<ImConversation> reloaded = sortImConversations(f.conversations);
    for (ImConversation &conversation : reloaded) {
        // The service lists e at minute 10, older than its recall at minute 40, so the notice
        // still covers the reloaded summary.
        if (conversation.key == ImConversationKey::c2c(QStringLiteral("e")))
            conversation = withText(conversation, QStringLiteral("消息已撤回"));
    }
    EXPECT_EQ(f.list().value(), reloaded) << "the recall notice outlives the reload of its older summary";
}

TEST(ImConversationEventsTest, ARecallNoticeStaysUntilSomethingNewerArrives)
{
    {
        SCOPED_TRACE("recall without a time: kept until any new message");
        LoadedList f;
        ImConversation mentioned = c2c(QStringLiteral("a"), 10);
        mentioned.hasUnreadMention = true;
        f.conversations = { mentioned, c2c(QStringLiteral("b"), 20) };
        // The fixture loaded its list before the mention was set, so an update brings the flag
        // into the shown list. Without it the later check that the recall clears the flag would
        // prove nothing.
        f.im.client->emitEvent(ImConversationUpdated { { mentioned } });
        f.im.client->emitEvent(
            ImMessageRecalled { QStringLiteral("x"), ImConversationKey::c2c(QStringLiteral("a")), {} });
        const QList<ImConversation> shown = f.list().valueOr({});
        ASSERT_TRUE(conversationOf(shown, QStringLiteral("c2c:a")));
        EXPECT_EQ(conversationOf(shown, QStringLiteral("c2c:a"))->lastMessageText, QStringLiteral("消息已撤回"));
        EXPECT_FALSE(conversationOf(shown, QStringLiteral("c2c:a"))->hasUnreadMention);
        // A reload keeps the notice on the service's older summary.
        testsupport::runTask(f.controller()->refresh());
        EXPECT_EQ(f.summaryOf(QStringLiteral("c2c:a")), QStringLiteral("消息已撤回"));
        // Minute 5 is older than the conversation's own minute 10. The message ends the notice all
        // the same, because a recall without a time has nothing to compare with.
        f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("a"), 5) });
        f.settleRefreshes();
        EXPECT_EQ(f.summaryOf(QStringLiteral("c2c:a")), QStringLiteral("你好"));
    }
    {
        SCOPED_TRACE("recall with a time: kept until something strictly newer");
        LoadedList f;
        // The recall time equals b's listed time, minute 20. A message at 20 therefore leaves the
        // notice standing, and the update at 21 replaces it.
        f.im.client->emitEvent(ImMessageRecalled {
            QStringLiteral("x"), ImConversationKey::c2c(QStringLiteral("b")), minutesAfterEpoch(20) });
        f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("b"), 20) }); // not newer
        f.settleRefreshes();
        EXPECT_EQ(f.summaryOf(QStringLiteral("c2c:b")), QStringLiteral("消息已撤回"));
        f.im.client->emitEvent(ImConversationUpdated { { c2c(QStringLiteral("b"), 21) } });
        EXPECT_EQ(f.summaryOf(QStringLiteral("c2c:b")), QStringLiteral("你好"));
    }
}

// A message sent in the same second after the recalled one shows in the row at once, by the service's sequence: the
// recall event carries none, so the list takes it from the conversation's last message, the recalled one.
TEST(ImConversationEventsTest, AMessageOfTheRecalledOnesSecondShowsInItsRow)
{
    ConversationListFixture f;
    ImConversation recalled = c2c(QStringLiteral("b"), 20);
    recalled.lastMessageText = QStringLiteral("发错了");
    recalled.lastMessageId = QStringLiteral("r");
    // Sequence 7 belongs to the recalled message. The next message has the same time but sequence
    // 8, so the sequence alone tells that it is newer.
    recalled.lastMessageSequence = 7;
    f.conversations = { c2c(QStringLiteral("a"), 30), recalled };
    f.start();
    f.load();
    f.im.client->emitEvent(ImMessageRecalled { QStringLiteral("r"), recalled.key, minutesAfterEpoch(20) });
    // Reads the row afresh on each call. The result of find is dereferenced unchecked, so b has to
    // stay in the list.
    const auto summaryOf = [&f] {
        const ImConversationList list = *f.controller()->state().maybeValue();
        return list.find(ImConversationKey::c2c(QStringLiteral("b")))->lastMessageText;
    };
    EXPECT_EQ(summaryOf(), QStringLiteral("消息已撤回"));

    ImMessage sameSecond;
    sameSecond.id = QStringLiteral("m");
    sameSecond.conversationKey = recalled.key;
    sameSecond.senderId = QStringLiteral("b");
    sameSecond.sentAt = minutesAfterEpoch(20);
    sameSecond.sequence = 8;
    ImConversation next = recalled;
    next.lastMessageText = QStringLiteral("这条才对");
    next.lastMessageId = sameSecond.id;
    next.lastMessageSequence = sameSecond.sequence;
    // Updates the service's side as well, where b is the last entry. The message event below
    // reloads the list, and the old entry would bring back the recalled text.
    f.conversations.last() = next;
    f.im.client->emitEvent(ImConversationUpdated { { next } });
    EXPECT_EQ(summaryOf(), QStringLiteral("这条才对"));
    f.im.client->emitEvent(ImMessageReceived { sameSecond });
    testsupport::runUntilSettled();
    f.waitSettled();
    EXPECT_EQ(summaryOf(), QStringLiteral("这条才对")) << "the reload after the message keeps it";
}

TEST(ImConversationEventsTest, RefreshesJoinWithinAScope)
{
    LoadedList f;
    f.answerLater();
    const int reads = f.reads();
    auto first = f.controller()->refresh();
    // Called while the first refresh still waits for its answer, so both tasks finish on one read
    // of the service.
    auto second = f.controller()->refresh();
    EXPECT_TRUE(f.list().isRefreshing());
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(f.reads(), reads + 1);
    // The earlier refresh is over, so this request cannot join it and adds a second read.
    f.im.client->emitEvent(ImConversationSyncRequested {});
    f.settleRefreshes();
    EXPECT_EQ(f.reads(), reads + 2);
}

TEST(ImConversationEventsTest, AReconnectionResyncsGuardsMembershipsAndFriendsBeforeReloading)
{
    LoadedList f;
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
        FakeResponse::envelope(Json { { "items", Json::array() }, { "has_more", false }, { "next_cursor", nullptr } }));
    const int reads = f.reads();
    f.im.net.server.clear();
    f.im.client->emitState(ImConnectionState::Reconnecting);
    f.im.client->emitState(ImConnectionState::Connected);
    // Stops at the first new read of the list. The three requests must be recorded by then, which
    // is how the test proves that the reload comes last.
    testsupport::runUntil([&f, reads] { return f.reads() > reads; });
    QStringList order;
    for (const RecordedRequest &request : f.im.net.server.requests()) {
        if (request.path == kGuardPath || request.path == kMineGroupsPath || request.path == kFriendsPath)
            order.append(request.path.section(QLatin1Char('/'), -1));
    }
    // Compares the first three entries, so repeats of these requests further on do no harm.
    EXPECT_EQ(order.mid(0, 3),
        QStringList(
            { QStringLiteral("c2c-conversation-guards"), QStringLiteral("chat-groups"), QStringLiteral("friends") }));
}

TEST(ImConversationEventsTest, AFailedRefreshKeepsThePreviousList)
{
    LoadedList f;
    f.im.client->onLoadConversations = []() -> QCoro::Task<QList<ImConversation>> {
        throw ImClientException(QStringLiteral("加载会话失败"), 7001, ImFailureKind::Unknown);
        // Unreachable, but it makes the lambda a coroutine. The exception then travels in the
        // returned task, as a failing client call would, instead of leaving the call itself.
        co_return QList<ImConversation> {};
    };
    // Returns normally: the refresh turns the failure into an error on the list's state, beside
    // the three rows it already had.
    testsupport::runTask(f.controller()->refresh());
    EXPECT_TRUE(f.list().hasError());
    EXPECT_EQ(f.shownKeys().size(), 3);
    // The whole line is compared, so it also fixes that the exception's type, code and kind are
    // logged without its message text.
    EXPECT_EQ(f.im.logs.lines(QStringLiteral("im.conversations")).last(),
        QStringLiteral(
            "IM conversations refresh failed: error=ImClientException, sdkCode=7001, kind=ImFailureKind.unknown"));
}

TEST(ImConversationEventsTest, AStrangersMessageChecksTheRelationshipOncePerPeer)
{
    LoadedList f;
    f.friends = Json::array({ Json { { "friend_user_id", 3 }, { "im_user_id", "a" }, { "nickname", "A" } } });
    const ProviderSubscription keepFriends = f.container().listen(friendsProvider, [](const auto &) {});
    // The friend list has to be there before a's message arrives, as a counts as a friend by that
    // list.
    testsupport::runUntil([&f] { return f.container().read(friendsProvider).hasValue(); });
    // Waits for at least the given count, so an extra request does not hang the wait; the exact
    // number is checked afterwards.
    auto waitGuards = [&f](int count) { testsupport::runUntil([&] { return f.guardRequests() >= count; }); };
    const int guards = f.guardRequests();

    f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("a"), 40) }); // a friend
    f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("me"), 41, true) }); // mine
    // Both messages get time to cause a request before the count is compared; neither a friend's
    // message nor an own one may add any.
    f.settleRefreshes();
    EXPECT_EQ(f.guardRequests(), guards);

    f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("stranger"), 42) });
    // A second message from the same stranger, sent before the first check has been waited for.
    // The count must rise by one, not two.
    f.im.client->emitEvent(ImMessageReceived { inbound(QStringLiteral("stranger"), 43) });
    waitGuards(guards + 1);
    f.settleRefreshes();
    EXPECT_EQ(f.guardRequests(), guards + 1);
}

TEST(ImConversationEventsTest, RemovingAConversationChecksItsKeyFirst)
{
    LoadedList f;
    try {
        testsupport::runTask(f.controller()->removeFromList(ImConversationKey::c2c(QStringLiteral("  "))));
        // Reached only if the removal did not throw, which would otherwise let the test pass in
        // silence.
        ADD_FAILURE() << "a blank key was removed";
    } catch (const ImClientException &failure) {
        EXPECT_EQ(failure.message(), QStringLiteral("会话信息无效，请刷新后重试"));
    }
    // The blank key is refused before the client is asked to remove anything.
    EXPECT_EQ(f.im.client->callCount(QStringLiteral("removeConversationFromList")), 0);

    f.answerLater();
    auto first = f.controller()->removeFromList(ImConversationKey::c2c(QStringLiteral("a")));
    // Asks for the same key while the first removal is still open. Both tasks complete, but the
    // client sees a single call.
    auto second = f.controller()->removeFromList(ImConversationKey::c2c(QStringLiteral("a")));
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(f.im.client->callCount(QStringLiteral("removeConversationFromList")), 1);
    EXPECT_EQ(f.shownKeys(), QStringList({ QStringLiteral("c2c:b"), QStringLiteral("group:g") }));
}

TEST(ImConversationEventsTest, AGovernanceChangeFollowsThePendingChangesThenTheGroup)
{
    LoadedList f;
    int polls = 0;
    // Maps the provider's id "g" to the chat group id 9, which the paths below are built on.
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath, [](const RecordedRequest &) {
        return FakeResponse::envelope(
            Json { { "items", Json::array({ Json { { "id", 9 }, { "provider_group_id", "g" } } }) },
                { "has_more", false }, { "next_cursor", nullptr } });
    });
    f.im.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9/management-changes/pending"),
        [&polls](const RecordedRequest &) {
            ++polls;
            // The first poll answers pending and the second idle, so the group itself may be
            // fetched after two polls.
            return FakeResponse::envelope(Json { { "status", polls < 2 ? "pending" : "idle" } });
        });
    f.im.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9"),
        FakeResponse::envelope(Json { { "id", 9 }, { "provider_group_id", "g" } }));
    f.im.client->emitEvent(ImGroupGovernanceChanged { QStringLiteral("g") });
    f.im.client->emitEvent(ImGroupGovernanceChanged { QStringLiteral("g") }); // joined: ignored while one runs
    testsupport::runUntil([&f] {
        return f.im.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9")) == 1;
    });
    // A second run for the repeated event would have polled beyond 2.
    EXPECT_EQ(polls, 2);
    // The changed group is announced and looked up again by its chat group id.
    testsupport::runUntil([&f] {
        // The refresh is counted per chat group id, so this waits for group 9 to be announced
        // once.
        return ChatGroupMembershipRefreshCoordinator::generation(
                   f.container().read(chatGroupMembershipRefreshProvider), 9)
            == 1;
    });
    const QList<RecordedRequest> lookups = f.im.net.server.requests();
    // Searches from the newest request backwards. The limit of 1 tells the lookup of a single
    // group from other requests to the same path.
    const auto lookup = std::find_if(lookups.rbegin(), lookups.rend(), [](const RecordedRequest &request) {
        return request.path == kMineGroupsPath && request.queryValue(QStringLiteral("limit")) == QStringLiteral("1");
    });
    ASSERT_NE(lookup, lookups.rend());
    EXPECT_EQ(lookup->queryValue(QStringLiteral("provider_group_id")), QStringLiteral("g"));
}

TEST(ImConversationEventsTest, AGovernanceChangeReloadsTheMessageCenterCountsAndTheGroupNotices)
{
    LoadedList f;
    const QString summaryPath = QStringLiteral("/api/v1/message-center/summary");
    int groupNotices = 1;
    // The count is captured by reference and read on every request, so changing the variable later
    // changes the next answer.
    f.im.net.server.on(QStringLiteral("GET"), summaryPath, [&groupNotices](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "system_message_unread_count", 0 }, { "announcement_unread_count", 0 },
            { "incoming_friend_request_count", 0 }, { "group_notification_count", groupNotices } });
    });
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath, [](const RecordedRequest &) {
        return FakeResponse::envelope(
            Json { { "items", Json::array({ Json { { "id", 9 }, { "provider_group_id", "g" } } }) },
                { "has_more", false }, { "next_cursor", nullptr } });
    });
    f.im.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9/management-changes/pending"),
        FakeResponse::envelope(Json { { "status", "idle" } }));
    f.im.net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9"),
        FakeResponse::envelope(Json { { "id", 9 }, { "provider_group_id", "g" } }));
    // Gives nullopt until a summary is available. Comparing that with a number is false, so the
    // waits below go on until the counts have loaded.
    const auto shownNotices = [&f]() -> std::optional<qint64> {
        const std::optional<MessageCenterSummary> summary = f.container().read(visibleMessageCenterSummaryProvider);
        return summary ? std::optional<qint64>(summary->groupNotificationCount) : std::nullopt;
    };
    testsupport::runUntil([&] { return shownNotices() == 1; });
    // Taken after the first load, so the check below measures what the governance change adds.
    const int tick = f.container().read(groupManagementNoticeRefreshProvider);

    // The change is carried out on the server: the group's notices and the badge counts are read again.
    groupNotices = 3;
    f.im.client->emitEvent(ImGroupGovernanceChanged { QStringLiteral("g") });
    testsupport::runUntil([&] { return shownNotices() == 3; });
    EXPECT_EQ(f.container().read(groupManagementNoticeRefreshProvider), tick + 1);
    // One request for the first load and one for the change; a further reload would show here.
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("GET"), summaryPath), 2);
    EXPECT_EQ(f.im.net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/9")), 1);
}

} // namespace
