/*
 * Checks the store that remembers which chat groups the user can no longer enter, using a fake
 * chat client and the network repository on a scripted server. Entries come from direct calls,
 * from chat client events and from ids missing in a complete membership listing; confirming a
 * group's detail lifts them again, and reconcile does so after looking the group up. Work that
 * spans a request is dropped if the session or the store has changed meanwhile. The last test
 * reaches the store through its provider and checks that a new session identity gets a new store.
 */
#include "stores/groups/group_access_store.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "models/chat/chat_group_detail.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "stores/groups/group_access_providers.h"
#include "support/cursor_page.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::cursorPage;

using testsupport::FakeResponse;
using testsupport::RecordedRequest;
using FakeImChatClient = testsupport::FakeImChatClient;

const QString kAccessMinePath = QStringLiteral("/api/v1/me/chat-groups");

// The user's own status is fixed to active, so a listed group can count as gone only through its
// group status.
Json accessSummary(qint64 id, const char *providerGroupId, const char *status = "active")
{
    return Json { { "id", id }, { "provider_group_id", providerGroupId }, { "group_status", status },
        { "my_status", "active" } };
}

// Varies the group's status, the membership and the right to enter separately, so each ground for
// refusing a confirmation can be tested alone.
ChatGroupDetail accessDetail(const char *providerGroupId, const char *status, const char *membership, bool canEnter)
{
    return ChatGroupDetail::fromJson(Json { { "id", 3 }, { "provider_group_id", providerGroupId }, { "status", status },
        { "can_enter_chat", canEnter }, { "membership", { { "status", membership } } } });
}

struct GroupAccessFixture : testsupport::NetworkClientFixture {
    std::shared_ptr<FakeImChatClient> chat = std::make_shared<FakeImChatClient>();
    SessionIdentity identity { 1, QStringLiteral("u1") };
    std::shared_ptr<ChatGroupRepository> repository = std::make_shared<NetworkChatGroupRepository>(client());
    // Has to stay the last member: makeStore hands over chat at once and gives the store callbacks
    // that read repository and identity, all initialised above it.
    std::unique_ptr<GroupAccessStore> store = makeStore();

    std::unique_ptr<GroupAccessStore> makeStore()
    {
        GroupAccessStoreDependencies dependencies;
        dependencies.chatClient = chat;
        dependencies.repository = [this] { return repository; };
        // Reads the fixture's field at each call instead of copying it, so a test can change the
        // identity while a run of the store is under way.
        dependencies.sessionIdentity = [this] { return identity; };
        return std::make_unique<GroupAccessStore>(std::move(dependencies));
    }

    int mineRequests() const { return server.requestCount(QStringLiteral("GET"), kAccessMinePath); }

    // The body runs before the members are destroyed, so requests are ended while the store and
    // the repository still exist.
    ~GroupAccessFixture() { endRequests(); }
};

TEST(GroupAccessStoreTest, EndsAreTrimmedAndADissolvedMarkIsNeverDowngraded)
{
    GroupAccessFixture f;
    // The padded and the plain id lead to one entry, the second call raises it to dissolved, and
    // the blank id adds none, which leaves a size of 1.
    f.store->end(QStringLiteral("  g1  "), false);
    f.store->end(QStringLiteral("g1"), true);
    f.store->end(QStringLiteral(" "), true);
    ASSERT_EQ(f.store->state().size(), 1);
    const GroupAccessEndRef dissolved = f.store->state().entry(QStringLiteral("g1"));
    ASSERT_TRUE(dissolved);
    EXPECT_TRUE(dissolved->dissolved);
    // The weaker call keeps the dissolved flag but still puts a new object in place. The change of
    // object is what lets confirm notice that the group was ended again after its caller looked.
    f.store->end(QStringLiteral("g1"), false);
    EXPECT_TRUE(f.store->state().entry(QStringLiteral("g1"))->dissolved);
    EXPECT_NE(f.store->state().entry(QStringLiteral("g1")), dissolved); // a new entry object

    // The chat client's events feed the store until it is disposed.
    f.chat->emitEvent(ImGroupAccessEnded { QStringLiteral("g2"), false });
    f.chat->emitEvent(ImSessionKickedOut {});
    EXPECT_FALSE(f.store->state().entry(QStringLiteral("g2"))->dissolved);
    f.store->dispose();
    f.chat->emitEvent(ImGroupAccessEnded { QStringLiteral("g3"), true });
    EXPECT_FALSE(f.store->state().contains(QStringLiteral("g3")));
}

TEST(GroupAccessStoreTest, ConfirmLiftsOnlyTheEntryTheCallerSawOfAnEnterableGroup)
{
    struct Case {
        const char *name;
        int existing; // 0 none, 1 ended, 2 dissolved
        bool staleExpected;
        ChatGroupDetail detail;
        bool confirmed;
        int after; // 0 none, 1 ended, 2 dissolved, 3 unchanged
    };
    // Confirming can also add an entry: a dissolved group or a lost membership marks a group that
    // had none. A closed chat or a detail without a chat id leaves the store alone, and an entry
    // already marked dissolved isn't lifted even by a detail that looks active.
    const std::vector<Case> cases {
        { "back in the group", 1, false, accessDetail("g", "active", "active", true), true, 0 },
        { "no entry and active", 0, false, accessDetail("g", "active", "active", true), true, 0 },
        { "chat closed", 1, false, accessDetail("g", "active", "active", false), false, 3 },
        { "dissolved stays", 2, false, accessDetail("g", "active", "active", true), false, 3 },
        { "entry replaced meanwhile", 1, true, accessDetail("g", "active", "active", true), false, 3 },
        { "group dissolved", 0, false, accessDetail("g", "dissolved", "active", true), false, 2 },
        { "membership left", 0, false, accessDetail("g", "active", "none", true), false, 1 },
        { "no chat id", 1, false, accessDetail("", "active", "active", true), false, 3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GroupAccessFixture f;
        GroupAccessEndRef expected;
        if (c.existing) {
            f.store->end(QStringLiteral("g"), c.existing == 2);
            expected = f.store->state().entry(QStringLiteral("g"));
        }
        // Ends the group a second time with the same flag, so the new entry is equal in content
        // but is no longer the object in expected.
        if (c.staleExpected)
            f.store->end(QStringLiteral("g"), false);
        const GroupAccessEndRef before = f.store->state().entry(QStringLiteral("g"));
        int signals = 0;
        // Connected after the entries are set up, so only signals from confirm are counted.
        QObject::connect(f.store.get(), &StateHolderBase::stateChanged, [&signals] { ++signals; });
        EXPECT_EQ(f.store->confirm(c.detail, expected), c.confirmed);
        const GroupAccessEndRef now = f.store->state().entry(QStringLiteral("g"));
        switch (c.after) {
        case 0:
            EXPECT_FALSE(now);
            // Lifting an entry signals once. Confirming a group that had no entry succeeds without
            // a signal, as nothing changed.
            EXPECT_EQ(signals, c.existing ? 1 : 0);
            break;
        case 3:
            // Compares the entries themselves and not their flags, so replacing one with an equal
            // entry would fail here.
            EXPECT_EQ(now, before);
            EXPECT_EQ(signals, 0);
            break;
        default:
            ASSERT_TRUE(now);
            EXPECT_EQ(now->dissolved, c.after == 2);
        }
    }
}

TEST(GroupAccessStoreTest, ReconcileRechecksOnlyNonDissolvedEndedGroupsStillListed)
{
    GroupAccessFixture f;
    // Echoes the chat id it was asked about with the numeric id 3, so a lookup that succeeds leads
    // on to the detail route for group 3 below.
    f.server.on(QStringLiteral("GET"), kAccessMinePath, [](const RecordedRequest &request) {
        const QString id = request.queryValue(QStringLiteral("provider_group_id")).value_or(QString());
        if (id == u"broken")
            return FakeResponse::json(500, Json::object());
        return FakeResponse::envelope(cursorPage(Json::array({ accessSummary(3, id.toUtf8().constData()) })));
    });
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/3"), [](const RecordedRequest &request) {
        const QString id = request.queryValue(QStringLiteral("provider_group_id")).value_or(QString());
        return FakeResponse::envelope(Json { { "id", 3 }, { "provider_group_id", id.toStdString() },
            { "status", "active" }, { "can_enter_chat", true }, { "membership", { { "status", "active" } } } });
    });
    // One entry for each outcome: a lookup that fails, one that finds the group enterable, a
    // dissolved group, and a group left out of the ids given to reconcile.
    f.store->end(QStringLiteral("broken"), false);
    f.store->end(QStringLiteral("back"), false);
    f.store->end(QStringLiteral("gone"), true);
    f.store->end(QStringLiteral("hidden"), false);

    testsupport::runTask(
        f.store->reconcile({ QStringLiteral("broken"), QStringLiteral("back"), QStringLiteral("gone") }));
    // A failed lookup keeps its own entry and doesn't stop the others: the run still lifts the
    // entry for "back".
    EXPECT_TRUE(f.store->state().contains(QStringLiteral("broken")));
    EXPECT_FALSE(f.store->state().contains(QStringLiteral("back")));
    EXPECT_TRUE(f.store->state().contains(QStringLiteral("gone")));
    EXPECT_TRUE(f.store->state().contains(QStringLiteral("hidden")));
    EXPECT_EQ(f.mineRequests(), 2); // neither the dissolved group nor the unlisted one is looked up

    // A new session identity while a lookup runs ends the run without touching the store.
    f.server.clear();
    // Changes the identity while the first lookup is being answered, so the reply belongs to a
    // session that is no longer current.
    f.server.on(QStringLiteral("GET"), kAccessMinePath, [&f](const RecordedRequest &) {
        f.identity = SessionIdentity { 2, QStringLiteral("u2") };
        return FakeResponse::envelope(cursorPage(Json::array({ accessSummary(3, "hidden") })));
    });
    testsupport::runTask(f.store->reconcile({ QStringLiteral("hidden"), QStringLiteral("broken") }));
    EXPECT_TRUE(f.store->state().contains(QStringLiteral("hidden")));
    // Two ids were given and both have entries that aren't dissolved, so a single request shows
    // that the run stopped instead of going on to the second.
    EXPECT_EQ(f.mineRequests(), 1);
}

TEST(GroupAccessStoreTest, SynchronizationEndsOnlyIdsMissingFromACompleteListing)
{
    GroupAccessFixture f;
    auto pages = std::make_shared<QList<FakeResponse>>();
    // Hands out the prepared pages in order and answers 500 once they are used up, so leaving out
    // a page is how a test makes the listing fail.
    f.server.on(QStringLiteral("GET"), kAccessMinePath, [pages](const RecordedRequest &) {
        return pages->isEmpty() ? FakeResponse::json(500, Json::object()) : pages->takeFirst();
    });
    const QStringList ids { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") };

    // The second page fails: nothing ends, not even ids missing from the first page.
    *pages = { FakeResponse::envelope(cursorPage(Json::array({ accessSummary(1, "a") }), "p2")) };
    testsupport::runTask(f.store->synchronizeMemberships(ids));
    EXPECT_TRUE(f.store->state().isEmpty());

    // A repeated cursor ends the run without changes.
    *pages = { FakeResponse::envelope(cursorPage(Json::array(), "p2")),
        FakeResponse::envelope(cursorPage(Json::array(), "p2")) };
    // Asking with p2 named p2 again, so following it would never end. Such a listing isn't
    // complete, and the absence of a, b and c from it proves nothing.
    testsupport::runTask(f.store->synchronizeMemberships(ids));
    EXPECT_TRUE(f.store->state().isEmpty());

    // A complete listing: b ends, a is active, c keeps the entry it had, a disabled group counts as gone.
    f.store->end(QStringLiteral("c"), true);
    // Kept to compare with later: c is missing from the listing as well, but its dissolved entry
    // must stay the same object and not be replaced by a weaker one.
    const GroupAccessEndRef c = f.store->state().entry(QStringLiteral("c"));
    *pages = { FakeResponse::envelope(cursorPage(Json::array({ accessSummary(1, " a ") }), "p2")),
        FakeResponse::envelope(cursorPage(Json::array({ accessSummary(2, "b", "disabled") }))) };
    // Forgets the recorded requests but leaves the handler in place, so the count and the queries
    // checked below belong to this run alone.
    f.server.clear();
    testsupport::runTask(f.store->synchronizeMemberships(ids));
    EXPECT_EQ(f.mineRequests(), 2);
    EXPECT_EQ(f.server.requests().first().rawQuery, QStringLiteral("status=active&limit=100"));
    EXPECT_EQ(f.server.requests().last().queryValue(QStringLiteral("cursor")), QStringLiteral("p2"));
    // The listing gave this id with spaces around it, so it matches only because listed ids are
    // trimmed.
    EXPECT_FALSE(f.store->state().contains(QStringLiteral("a")));
    ASSERT_TRUE(f.store->state().contains(QStringLiteral("b")));
    EXPECT_FALSE(f.store->state().entry(QStringLiteral("b"))->dissolved);
    EXPECT_EQ(f.store->state().entry(QStringLiteral("c")), c);
}

TEST(GroupAccessStoreTest, SynchronizationRunsOnceAndEndsNothingWhenTheStoreChangedMeanwhile)
{
    GroupAccessFixture f;
    f.server.on(
        QStringLiteral("GET"), kAccessMinePath, FakeResponse::envelope(cursorPage(Json::array())).withDelay(150));
    const QStringList ids { QStringLiteral("a") };
    // Both runs are started before either is awaited, and the delayed reply keeps the first one
    // open. The second call then sends no request and its ids are dropped: "other" is missing from
    // the listing too, yet it isn't ended.
    auto first = f.store->synchronizeMemberships(ids);
    auto second = f.store->synchronizeMemberships({ QStringLiteral("other") });
    testsupport::runTask(std::move(first));
    testsupport::runTask(std::move(second));
    EXPECT_EQ(f.mineRequests(), 1);
    EXPECT_TRUE(f.store->state().contains(QStringLiteral("a")));
    EXPECT_FALSE(f.store->state().contains(QStringLiteral("other")));

    // An end during the listing (an event, a screen) makes the run end nothing.
    GroupAccessFixture g;
    g.server.on(
        QStringLiteral("GET"), kAccessMinePath, FakeResponse::envelope(cursorPage(Json::array())).withDelay(150));
    auto running = g.store->synchronizeMemberships({ QStringLiteral("a"), QStringLiteral("b") });
    // Arrives while the listing is delayed. The group z isn't among the ids being checked, but the
    // store has changed, so a and b are not ended although the empty listing lacks them.
    g.chat->emitEvent(ImGroupAccessEnded { QStringLiteral("z"), true });
    testsupport::runTask(std::move(running));
    EXPECT_FALSE(g.store->state().contains(QStringLiteral("a")));
    EXPECT_FALSE(g.store->state().contains(QStringLiteral("b")));

    // An empty set asks nothing.
    g.server.clear();
    testsupport::runTask(g.store->synchronizeMemberships({}));
    EXPECT_TRUE(g.server.requests().isEmpty());
}

// Assigning a new value has no effect on the container by itself; the source provider has to be
// invalidated before it is read again.
SessionIdentity g_accessIdentity;
const Provider<SessionIdentity> accessIdentitySource("accessIdentitySource", [](Ref &) { return g_accessIdentity; });

TEST(GroupAccessProviderTest, ANewSessionIdentityStartsEmptyOnANewSubscription)
{
    testsupport::NetworkClientFixture network;
    auto chat = std::make_shared<FakeImChatClient>();
    g_accessIdentity = SessionIdentity { 1, QStringLiteral("u1") };
    ProviderContainer container(
        { sessionIdentityProvider.overrideWith([](Ref &ref) { return ref.watch(accessIdentitySource); }),
            imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(chat)),
            networkClientProvider.overrideWithValue(network.client()) });
    // Reading the notifier creates the store, which must exist before the event is sent. Holding
    // the pointer keeps the old store alive after it is replaced, so it can still be examined and
    // its address can't be reused by the second one.
    const std::shared_ptr<GroupAccessStore> first = container.read(groupAccessProvider.notifier());
    chat->emitEvent(ImGroupAccessEnded { QStringLiteral("g1"), true });
    EXPECT_TRUE(container.read(groupAccessProvider).contains(QStringLiteral("g1")));

    g_accessIdentity = SessionIdentity { 2, QStringLiteral("u2") };
    container.invalidate(accessIdentitySource);
    testsupport::drainEvents();
    const std::shared_ptr<GroupAccessStore> second = container.read(groupAccessProvider.notifier());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->isDisposed());
    EXPECT_TRUE(container.read(groupAccessProvider).isEmpty());
    // Sent after the switch, so it shows which store listens now: the new one gets g2, while the
    // disposed one stays as it was.
    chat->emitEvent(ImGroupAccessEnded { QStringLiteral("g2"), false });
    EXPECT_FALSE(first->state().contains(QStringLiteral("g2")));
    EXPECT_TRUE(container.read(groupAccessProvider).contains(QStringLiteral("g2")));
    EXPECT_FALSE(container.read(groupAccessProvider).contains(QStringLiteral("g1")));
}

} // namespace
