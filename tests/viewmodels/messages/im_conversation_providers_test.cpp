/*
 * Checks the providers around the conversation list: the displayed list, the guard and
 * relationship sync functions, and the guard lifecycle. The displayed list is derived from the
 * controller's list, the local pins, the ended peers and the ended groups, so its tests change one
 * of these in the container and read the provider again. A sync function is got by reading its
 * provider and then called; its effects are counted as requests at the fake server and as
 * loadConversations calls at the fake client. Starting up makes such requests too, which is why
 * counts are compared with one taken beforehand.
 */
#include "im_conversation_fixture.h"

#include "services/im/c2c_guard_lifecycle.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/messages/conversation_pins.h"
#include "viewmodels/messages/message_tab_badge_count.h"

namespace {

using namespace imconversationtest;
using namespace std::chrono_literals;

// A list without a value yet reads as empty, so it shows up in a comparison as missing keys.
QStringList displayedKeys(ConversationListFixture &f)
{
    return keysOf(f.container().read(displayedImConversationsProvider).valueOr({}));
}

TEST(ImConversationProvidersTest, TheDisplayedListAppliesLocalPinsAndTheNewestEnds)
{
    ConversationListFixture f;
    f.conversations = { c2c(QStringLiteral("a"), 30), c2c(QStringLiteral("b"), 20, true), c2c(QStringLiteral("c"), 10),
        group(QStringLiteral("g"), 5) };
    f.start();
    f.load();
    // The callback does nothing; the subscription is held so that the provider stays in use and
    // follows the changes made below.
    const ProviderSubscription shown = f.container().listen(displayedImConversationsProvider, [](const auto &) {});
    const std::shared_ptr<ConversationPins> pins = f.container().read(conversationPinsProvider.notifier());
    pins->offer(ImConversationKey::c2c(QStringLiteral("c")), true, 1); // pinned here, not yet in the service
    pins->offer(ImConversationKey::c2c(QStringLiteral("b")), false, 1); // unpinned here
    pins->offer(ImConversationKey::c2c(QStringLiteral("a")), false, 1); // same as the service: no change
    // "c" comes first although it is older than "a" and "b", as it is the only one pinned now. The
    // others go by time: "a" at 30, "b" at 20 with its service pin overruled, "g" at 5.
    EXPECT_EQ(displayedKeys(f),
        QStringList(
            { QStringLiteral("c2c:c"), QStringLiteral("c2c:a"), QStringLiteral("c2c:b"), QStringLiteral("group:g") }));

    // A newly ended peer or group disappears before the controller reloads.
    f.container().read(c2cTerminatedPeersProvider.notifier())->set({ QStringLiteral("a") });
    f.container().read(groupAccessProvider.notifier())->end(QStringLiteral("g"), false);
    EXPECT_EQ(displayedKeys(f), QStringList({ QStringLiteral("c2c:c"), QStringLiteral("c2c:b") }));

    // While a refresh runs the previous conversations stay, filtered and pinned.
    auto held = std::make_shared<Completer<void>>();
    f.im.client->onLoadConversations = [held, &f]() -> QCoro::Task<QList<ImConversation>> {
        auto waiting = held->future();
        co_await std::move(waiting);
        co_return f.conversations;
    };
    // A QCoro task runs from the call up to its first real wait, so the refresh is already held in
    // the fake's read when the next line looks at the list.
    auto refreshing = f.controller()->refresh();
    const AsyncValue<ImConversationList> during = f.container().read(displayedImConversationsProvider);
    EXPECT_TRUE(during.isRefreshing());
    EXPECT_EQ(keysOf(*during.maybeValue()), QStringList({ QStringLiteral("c2c:c"), QStringLiteral("c2c:b") }));
    held->complete();
    // The refresh uses the fixture, so it is run to its end before the test returns and destroys
    // it.
    testsupport::runTask(std::move(refreshing));
}

// With local pins, an ended peer and an ended group in force, each live event reaches the displayed list as the
// conversations it changed: the list is the one made anew of the controller's list, tells its readers what changed,
// and the badge adds up its unread counts without a pass over it.
TEST(ImConversationProvidersTest, TheDisplayedListFollowsLiveEventsAsAWholeRecomputeWouldShowThem)
{
    ConversationListFixture f;
    const auto counted = [](ImConversation conversation, qint64 unread) {
        conversation.unreadCount = unread;
        return conversation;
    };
    // Only "a", "c" and "h" start with unread messages. "h" is among the ended ones below, so its
    // 4 are not counted and the displayed list starts at 2 + 7 = 9.
    f.conversations = { counted(c2c(QStringLiteral("a"), 30), 2), c2c(QStringLiteral("b"), 25, true),
        counted(c2c(QStringLiteral("c"), 20), 7), group(QStringLiteral("g"), 15), counted(group(QStringLiteral("h"), 10), 4),
        c2c(QStringLiteral("gone"), 5) };
    f.start();
    f.load();
    const ProviderSubscription shown = f.container().listen(displayedImConversationsProvider, [](const auto &) {});
    const ProviderSubscription badge = f.container().listen(messageTabBadgeCountProvider, [](const auto &) {});
    f.container().read(conversationPinsProvider.notifier())->offer(ImConversationKey::c2c(QStringLiteral("c")), true, 1);
    f.container().read(conversationPinsProvider.notifier())->offer(ImConversationKey::c2c(QStringLiteral("b")), false, 1);
    f.container().read(c2cTerminatedPeersProvider.notifier())->set({ QStringLiteral("gone") });
    f.container().read(groupAccessProvider.notifier())->end(QStringLiteral("h"), false);
    // The pins and ends must have taken effect before the first event; otherwise the first
    // difference measured in the loop would include them.
    testsupport::runUntilSettled();

    // The displayed list of a controller's list, made whole.
    const auto wholeOf = [&f] {
        // This applies the same rule to each conversation as the product does and then sorts. The
        // comparison therefore tests the step by step updating, not the rule itself, and a
        // conversation the rule answers with nothing is left out.
        const QSet<QString> peers = f.container().read(c2cTerminatedPeersProvider);
        const GroupAccessState access = f.container().read(groupAccessProvider);
        const QHash<QString, ConversationPin> pins = f.container().read(conversationPinsProvider);
        QList<ImConversation> whole;
        for (const ImConversation &conversation : *f.controller()->state().maybeValue()) {
            if (std::optional<ImConversation> displayed = DisplayedImConversations::displayed(conversation, peers, access, pins))
                whole.append(*displayed);
        }
        return sortImConversations(whole);
    };
    // The events build on each other, so their order matters. After the first, "g" adds 1 to the 2
    // of "a" and the 7 of "c", which makes 10; what "gone" and "h" receive later must add nothing,
    // as both have ended.
    const QList<std::pair<const char *, ImEvent>> events {
        { "a message lifts a conversation", ImConversationUpdated { { counted(group(QStringLiteral("g"), 40), 1) } } },
        { "a read receipt of a locally pinned one", ImConversationUpdated { { c2c(QStringLiteral("c"), 20) } } },
        { "the service unpins what is pinned here", ImConversationUpdated { { c2c(QStringLiteral("c"), 21) } } },
        { "a conversation unpinned here moves", ImConversationUpdated { { counted(c2c(QStringLiteral("b"), 45, true), 9) } } },
        { "the ended peer writes", ImConversationUpdated { { counted(c2c(QStringLiteral("gone"), 50), 5) } } },
        { "a message in the ended group", ImConversationUpdated { { counted(group(QStringLiteral("h"), 55), 6) } } },
        { "a new conversation", ImConversationUpdated { { counted(c2c(QStringLiteral("n"), 35), 3) } } },
        { "a recall", ImMessageRecalled { QStringLiteral("x"), ImConversationKey::c2c(QStringLiteral("a")), minutesAfterEpoch(30) } },
        { "a deletion", ImConversationsDeleted { { ImConversationKey::c2c(QStringLiteral("a")) } } },
    };
    for (const auto &[name, event] : events) {
        SCOPED_TRACE(name);
        // The list is copied before the event, as changesFrom() needs the earlier state to tell
        // the difference from.
        const ImConversationList before = *f.container().read(displayedImConversationsProvider).maybeValue();
        f.im.client->emitEvent(event);
        testsupport::drainEvents();
        const ImConversationList after = *f.container().read(displayedImConversationsProvider).maybeValue();
        const QList<ImConversation> whole = wholeOf();
        EXPECT_EQ(after.toList(), whole);
        // An answer is required for each event, also where an ended peer or group is written to
        // and the displayed list stays as it was. Without one a reader could not tell what changed
        // from the list alone.
        EXPECT_TRUE(after.changesFrom(before).has_value());
        qint64 unread = 0;
        for (const ImConversation &conversation : whole)
            unread += conversation.unreadCount;
        EXPECT_EQ(after.unreadTotal(), unread);
        // The badge must agree with a sum made here by hand, not just with the list's own total,
        // so an error shared by both would be noticed.
        EXPECT_EQ(f.container().read(messageTabBadgeCountProvider), unread);
    }
}

TEST(ImConversationProvidersTest, TheGuardSyncFunctionWaitsForTheFirstLoadAndStopsAfterASessionChange)
{
    ConversationListFixture f;
    auto held = std::make_shared<Completer<void>>();
    f.im.client->onLoadConversations = [held]() -> QCoro::Task<QList<ImConversation>> {
        auto waiting = held->future();
        co_await std::move(waiting);
        co_return QList<ImConversation> {};
    };
    f.start();
    (void)f.controller();
    // The first load is now held inside the fake, and the guard requests counted next are those
    // made up to this point.
    testsupport::runUntil([&f] { return f.im.client->callCount(QStringLiteral("loadConversations")) == 1; });
    const int guards = f.guardRequests();
    // The call waits for the held load. The session is cleared before that load may finish, so the
    // function wakes up in a session other than its own and must send nothing.
    auto syncing = f.container().read(c2cGuardSynchronizeProvider)();
    f.im.session().clear();
    held->complete();
    testsupport::runTask(std::move(syncing));
    // A request sent late would only show after the task's end, so everything is left to settle
    // before the counts are compared.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.guardRequests(), guards);
}

TEST(ImConversationProvidersTest, TheRelationshipSyncReloadsFriendsAndRefreshesInTheSameSession)
{
    ConversationListFixture f;
    f.conversations = { c2c(QStringLiteral("friend"), 1) };
    f.start();
    f.load();
    const int friendReads = f.im.net.server.requestCount(QStringLiteral("GET"), kFriendsPath);
    const int reads = f.im.client->callCount(QStringLiteral("loadConversations"));
    const FriendRelationshipSyncResult result
        = testsupport::runTask(f.container().read(friendRelationshipSynchronizeProvider)());
    EXPECT_TRUE(result.refreshed);
    EXPECT_GT(f.im.net.server.requestCount(QStringLiteral("GET"), kFriendsPath), friendReads);
    // The reload is waited for, not expected to be finished when the result arrives.
    testsupport::runUntil([&] { return f.im.client->callCount(QStringLiteral("loadConversations")) > reads; });

    // The friend list fails to load: nothing refreshed, nothing thrown.
    f.im.net.server.on(QStringLiteral("GET"), kFriendsPath, FakeResponse::json(500, Json::object()));
    // runTask() would pass an exception on and fail the test, so this line also shows that the
    // failure is reported by the result alone.
    EXPECT_FALSE(testsupport::runTask(f.container().read(friendRelationshipSynchronizeProvider)()).refreshed);
}

TEST(ImConversationProvidersTest, ReconcilingALocalEndWaitsForTheRunningSyncThenSyncsAgain)
{
    ConversationListFixture f;
    f.start();
    f.load();
    auto held = std::make_shared<Completer<void>>();
    int pages = 0;
    f.guardAnswer = [&pages](const RecordedRequest &) {
        ++pages;
        // Only the first page is delayed, by 200 ms, so that the first sync is still running when
        // the second call comes in. The pages are empty, which lets one sync make exactly one
        // request.
        return FakeResponse::envelope(guardPage(Json::array())).withDelay(pages == 1 ? 200 : 0);
    };
    const int guards = f.guardRequests();
    auto running = f.controller()->synchronizeGuards();
    // With true the function may not settle for the sync already running, as that one may have
    // read its page before the local end was known.
    const FriendRelationshipSyncResult result
        = testsupport::runTask(f.container().read(friendRelationshipSynchronizeProvider)(true));
    EXPECT_TRUE(result.refreshed);
    // One request belongs to the running sync and one to the sync after it. Had the call merely
    // joined the running one, the count would have risen by 1.
    EXPECT_EQ(f.guardRequests(), guards + 2);
    testsupport::runTask(std::move(running));
}

TEST(ImConversationProvidersTest, TheLifecycleRunsTheGuardRefreshInOrderOncePerSessionAtTheHomeEntry)
{
    ConversationListFixture f;
    // The cursor has to be stored for user "1" before start(), as the first load already reads on
    // from it.
    f.guardStore->snapshots.insert(QStringLiteral("1"), C2cGuardSnapshot(40, {}, {}));
    f.conversations = { group(QStringLiteral("g"), 1) };
    f.im.net.server.on(QStringLiteral("GET"), kMineGroupsPath,
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 9 }, { "provider_group_id", "g" } } }) },
            { "has_more", false }, { "next_cursor", nullptr } }));
    f.start();
    const std::shared_ptr<C2cGuardLifecycle> first = f.container().read(c2cGuardLifecycleProvider);
    // Turns the server's request log into short names in order of arrival and leaves other paths
    // out. A guard request carries its cursor in its name, so "guards@40" reads on and "guards@0"
    // starts again at the first page.
    const auto order = [&f] {
        QStringList seen;
        for (const RecordedRequest &request : f.im.net.server.requests()) {
            if (request.path == kGuardPath)
                seen.append(
                    QStringLiteral("guards@") + request.queryValue(QStringLiteral("after_id")).value_or(QString()));
            else if (request.path == kMineGroupsPath)
                seen.append(QStringLiteral("groups"));
            else if (request.path == kFriendsPath)
                seen.append(QStringLiteral("friends"));
        }
        return seen;
    };
    // After the first load (cursor 40) the session's first run reads on from the stored cursor too, as the start
    // must not read every guard page again; then the membership sync, the friends, a reload.
    testsupport::runUntil([&f] { return f.im.client->callCount(QStringLiteral("loadConversations")) >= 2; });
    const QStringList started = order();
    EXPECT_EQ(started.first(), QStringLiteral("guards@40"));
    EXPECT_FALSE(started.contains(QStringLiteral("guards@0")));
    // Two different positions mean two guard reads from 40: that of the first load and that of the
    // lifecycle's run.
    EXPECT_NE(started.indexOf(QStringLiteral("guards@40")), started.lastIndexOf(QStringLiteral("guards@40")));
    // This has to be asked for separately: a missing name has index -1, which would pass the
    // comparison with the friends below. Missing friends need no such check, as nothing is less
    // than -1.
    EXPECT_TRUE(started.contains(QStringLiteral("groups")));
    // The last positions are compared because the start may ask for the same paths before the
    // lifecycle's run does.
    EXPECT_LT(started.lastIndexOf(QStringLiteral("guards@40")), started.lastIndexOf(QStringLiteral("friends")));
    EXPECT_LT(started.lastIndexOf(QStringLiteral("groups")), started.lastIndexOf(QStringLiteral("friends")));

    // A return to the foreground reconciles: a read from the first page, before the friends and the reload.
    testsupport::runUntil([&first] { return !first->isRunning(); });
    first->onStateChanged(false);
    first->onStateChanged(true);
    testsupport::runUntil([&f] { return f.im.client->callCount(QStringLiteral("loadConversations")) >= 3; });
    // The names already seen are cut off, and "guards@0" was not among them, so it can only come
    // from a request made later.
    const QStringList resumed = order().mid(started.size());
    EXPECT_TRUE(resumed.contains(QStringLiteral("guards@0")));
    EXPECT_LT(resumed.lastIndexOf(QStringLiteral("guards@0")), resumed.lastIndexOf(QStringLiteral("friends")));

    // A new session builds a new lifecycle; one in onboarding never runs.
    f.im.session().setSession(imconnectiontest::accessTokenFor(QStringLiteral("2")), QStringLiteral("complete_profile"),
        QStringLiteral("r"), { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("2") });
    // The test still points to the first lifecycle, so the new one can be told from it and the old
    // one asked whether it was disposed.
    const std::shared_ptr<C2cGuardLifecycle> second = f.container().read(c2cGuardLifecycleProvider);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isDisposed());
    // Settling gives the second lifecycle every chance to begin a run before it is asked.
    testsupport::runUntilSettled();
    EXPECT_FALSE(second->isRunning());
}

} // namespace
