/*
 * Checks what happens to cached group summaries, change counters and the group profile map after a
 * membership change. The fixture joins the real repository to a fake server, whose single route
 * serves both the lookup of one group and the profile map, told apart by the limit parameter. A
 * test sets what the server answers, runs the coordinator and then reads the refreshed summaries,
 * the counters, the published changes and the number of requests. The last test builds its own
 * container and follows a sign-out through the clean-up registry.
 */
#include "services/chat/chat_group_membership_refresh_coordinator.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/network_chat_group_repository.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/chat_group_detail.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_change.h"
#include "stores/auth/session_cleanup_registry.h"
#include "stores/auth/session_termination_coordinator.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "stores/groups/group_summary_cache.h"
#include "stores/groups/group_summary_cache_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;
using testsupport::RecordedRequest;

const QString kMyChatGroupsPath = QStringLiteral("/api/v1/me/chat-groups");

// Builds the JSON of a group summary as the server would send it. The group itself stays active
// while myStatus describes the account's own membership, and faces sets how many avatar members
// are listed; 0 gives an empty array.
Json refreshSummary(qint64 id, const char *imId, const char *name, const char *myStatus = "active", int faces = 0)
{
    Json members = Json::array();
    for (int i = 1; i <= faces; ++i)
        members.push_back(Json { { "user_id", i }, { "nickname", "成员" } });
    return Json { { "id", id }, { "name", name }, { "status", "active" }, { "my_status", myStatus },
        { "provider_group_id", imId }, { "avatar_members", members } };
}

// The chat id is taken as JSON rather than as a string, so that a test can also pass null.
ChatGroupDetail refreshDetail(qint64 id, Json imId)
{
    return ChatGroupDetail::fromJson(Json { { "id", id }, { "provider_group_id", std::move(imId) } });
}

// Holds the server script, a container signed in as account 42 and the record of published
// membership changes.
struct MembershipRefreshFixture : testsupport::NetworkClientFixture {
    // The lookups ask with limit 1, the profile map with 50.
    std::function<FakeResponse(const RecordedRequest &)> lookup
        = [](const RecordedRequest &) { return FakeResponse::envelope(Json { { "items", Json::array() } }); };
    Json profileMap = Json::array();
    ProviderContainer container { {
        chatGroupRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<ChatGroupRepository>(std::make_shared<NetworkChatGroupRepository>(client()))),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }),
    } };
    // Taken from the container, so the coordinator and the providers read by the tests share one
    // state.
    std::shared_ptr<ChatGroupMembershipRefreshCoordinator> coordinator
        = container.read(chatGroupMembershipRefreshProvider.notifier());
    QList<EntityChange> published;
    QObject context;

    MembershipRefreshFixture()
    {
        // The handler reads lookup and profileMap when a request arrives, not when it is
        // registered. A test can therefore replace either between two refreshes.
        server.on(QStringLiteral("GET"), kMyChatGroupsPath, [this](const RecordedRequest &request) {
            if (request.queryValue(QStringLiteral("limit")) == QStringLiteral("1"))
                return lookup(request);
            return FakeResponse::envelope(Json { { "items", profileMap }, { "has_more", false } });
        });
        (void)container.read(entityChangeBusProvider)->subscribe(&context, [this](const EntityChange &change) {
            // The bus carries other entity changes as well; only membership changes are kept, so
            // that published.size() can be compared exactly.
            if (ChatGroupMembershipChange::matches(change))
                published.append(change);
        });
    }
    QHash<QString, ChatGroupSummary> refreshed() { return container.read(chatGroupMembershipProfileRefreshesProvider); }
    // Counts over all requests the server has recorded, so the numbers add up across the refreshes
    // of a test.
    int requests(const char *limit) const
    {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += request.queryValue(QStringLiteral("limit")) == QString::fromLatin1(limit);
        return count;
    }
    qint64 groupsTab() { return container.read(primaryTabRefreshProvider)->generation(PrimaryTabRefresh::groups); }

    // Runs before the members are destroyed, while the lookup and the profile map that the route
    // handler reads still exist.
    ~MembershipRefreshFixture() { endRequests(); }
};

// Covers the two incomplete details: one without a group id, then one without a chat id. Neither
// sends a request.
TEST(ChatGroupMembershipRefreshTest, ADetailWithoutIdOrChatIdStopsEarly)
{
    MembershipRefreshFixture f;
    f.container.read(chatGroupMembershipProfileRefreshesProvider.notifier())
        ->cache(ChatGroupSummary::fromJson(refreshSummary(7, "g7", "旧")));
    // With id 0 there is no group to count for, so the state stays empty. The chat id still
    // matches once its spaces are gone, and the cached summary for "g7" is dropped.
    testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(0, " g7 ")));
    EXPECT_TRUE(f.refreshed().isEmpty());
    EXPECT_TRUE(f.coordinator->state().isEmpty());
    EXPECT_EQ(f.groupsTab(), 1);

    testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, nullptr)));
    EXPECT_EQ(ChatGroupMembershipRefreshCoordinator::generation(f.coordinator->state(), 7), 1);
    // Exactly one change after both calls, so the detail with id 0 published none.
    ASSERT_EQ(f.published.size(), 1);
    EXPECT_TRUE(ChatGroupMembershipChange::concerns(f.published.first(), 7));
    EXPECT_FALSE(ChatGroupMembershipChange::concerns(f.published.first(), 8));
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(ChatGroupMembershipRefreshTest, CachesTheLookedUpSummaryAndKeepsTheFacesItLacks)
{
    MembershipRefreshFixture f;
    f.lookup = [](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "items", Json::array({ refreshSummary(7, "g7", "有头像", "active", 3) }) } });
    };
    testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, " g7 ")));
    ASSERT_TRUE(f.refreshed().contains(QStringLiteral("g7")));
    EXPECT_EQ(f.refreshed().value(QStringLiteral("g7")).avatarMembers.size(), 3);
    // The looked-up summary brought its three faces, so the profile map was not needed.
    EXPECT_EQ(f.requests("50"), 0);

    // Without faces the answer keeps the three shown so far, and the profile map is fetched again.
    f.lookup = [](const RecordedRequest &) {
        return FakeResponse::envelope(Json { { "items", Json::array({ refreshSummary(7, "g7", "新名") }) } });
    };
    testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7")));
    // The new name together with the old three faces shows that the two summaries were merged, not
    // that the answer was ignored.
    EXPECT_EQ(f.refreshed().value(QStringLiteral("g7")).name, QStringLiteral("新名"));
    EXPECT_EQ(f.refreshed().value(QStringLiteral("g7")).avatarMembers.size(), 3);
    EXPECT_EQ(f.requests("50"), 1);
    EXPECT_EQ(ChatGroupMembershipRefreshCoordinator::generation(f.coordinator->state(), 7), 2);
}

// The lookup reports the membership as "none" in both rounds; only the profile map differs. An
// empty map leaves nothing cached, while a map that lists the group gets its own entry cached, as
// the name shows.
TEST(ChatGroupMembershipRefreshTest, ALeftGroupIsCachedOnlyWhileTheProfileMapStillListsIt)
{
    for (const bool listed : { false, true }) {
        SCOPED_TRACE(listed);
        MembershipRefreshFixture f;
        f.lookup = [](const RecordedRequest &) {
            return FakeResponse::envelope(
                Json { { "items", Json::array({ refreshSummary(7, "g7", "已退出", "none", 2) }) } });
        };
        if (listed)
            f.profileMap.push_back(refreshSummary(7, "g7", "仍在群里", "active", 1));
        testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7")));
        EXPECT_EQ(f.refreshed().contains(QStringLiteral("g7")), listed);
        if (listed)
            EXPECT_EQ(f.refreshed().value(QStringLiteral("g7")).name, QStringLiteral("仍在群里"));
    }
}

TEST(ChatGroupMembershipRefreshTest, ANewerRefreshOrAChangeMarkDropsTheRunningOne)
{
    MembershipRefreshFixture f;
    int lookups = 0;
    f.lookup = [&lookups](const RecordedRequest &) {
        // Only the first lookup is slow, so the second refresh overtakes it.
        const bool first = ++lookups == 1;
        FakeResponse response = FakeResponse::envelope(
            Json { { "items", Json::array({ refreshSummary(7, "g7", first ? "第一次" : "第二次", "active", 1) }) } });
        return first ? response.withDelay(300) : response;
    };
    auto first = f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7"));
    // Makes sure that the first lookup has reached the server before the second refresh begins;
    // otherwise their order would not be certain.
    testsupport::runUntil([&] { return lookups == 1; });
    testsupport::runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7")));
    // Lets the overtaken refresh run to its end, so that its late answer has had the chance to
    // overwrite the newer summary.
    testsupport::runTask(std::move(first));
    EXPECT_EQ(f.refreshed().value(QStringLiteral("g7")).name, QStringLiteral("第二次"));

    // Starting the count again makes the next lookup the slow first one, which leaves time to mark
    // a change while it is running.
    lookups = 0;
    auto dropped = f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7"));
    testsupport::runUntil([&] { return lookups == 1; });
    f.coordinator->markGroupChanged();
    testsupport::runTask(std::move(dropped));
    // Neither the summary cached above nor the one from the dropped refresh is left.
    EXPECT_TRUE(f.refreshed().isEmpty());
    // A mark without a group id is counted under 0 and applies to all groups: group 9 was never
    // touched, yet its generation is 1.
    EXPECT_EQ(f.coordinator->state().value(0), 1);
    EXPECT_EQ(ChatGroupMembershipRefreshCoordinator::generation(f.coordinator->state(), 9), 1);
    EXPECT_EQ(f.published.last().id, QStringLiteral("0"));
}

// The group profile map already held is read again after each change of the groups: a looked-up summary that
// lacks its faces, a governance change (whose lookup matched), and a group marked changed.
TEST(ChatGroupMembershipRefreshTest, TheHeldProfileMapIsReadAgainAfterEachChangeOfTheGroups)
{
    using testsupport::runTask;
    // Gives a lookup that holds its own copy of faces, so it stays valid after this call returns.
    const auto lookedUp = [](int faces) {
        return [faces](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "items", Json::array({ refreshSummary(7, "g7", "新名", "active", faces) }) } });
        };
    };
    // Only the first row looks up a summary without faces. The others get two, so missing faces
    // cannot be the reason for their second read of the map.
    const struct {
        const char *name;
        int faces;
        std::function<void(MembershipRefreshFixture &)> change;
    } cases[] = {
        { "a summary without its faces", 0,
            [](MembershipRefreshFixture &f) { runTask(f.coordinator->refreshAfterMembershipChange(refreshDetail(7, "g7"))); } },
        { "a governance change", 2,
            [](MembershipRefreshFixture &f) { runTask(f.coordinator->refreshAfterGovernanceChange(refreshDetail(7, "g7"))); } },
        { "a group marked changed", 2, [](MembershipRefreshFixture &f) { f.coordinator->markGroupChanged(7); } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        MembershipRefreshFixture f;
        f.lookup = lookedUp(row.faces);
        f.profileMap.push_back(refreshSummary(7, "g7", "群", "active", 1));
        const auto held = [&f] { return f.container.read(chatGroupConversationProfilesProvider); };
        // Keeps a listener on the profile map for the whole row, since the test is about a map
        // that is already held.
        const ProviderSubscription watch = f.container.listen(
            chatGroupConversationProfilesProvider, [](const AsyncValue<QHash<QString, ChatGroupSummary>> &) {});
        // The first load must be complete before the change; otherwise the change could fall into
        // a load that is still running and the count would say nothing.
        testsupport::runUntil([&] { return f.requests("50") == 1 && held().hasValue() && !held().isLoading(); });
        row.change(f);
        testsupport::runUntil([&] { return f.requests("50") == 2 && !held().isLoading(); });
        // Lets a surplus read show itself: the wait above ends at two requests, and the check
        // below then rules out a third.
        testsupport::drainEvents();
        EXPECT_EQ(f.requests("50"), 2);
    }
}

TEST(ChatGroupMembershipRefreshTest, ANewSessionIdentityStartsEmpty)
{
    MembershipRefreshFixture f;
    f.coordinator->markGroupChanged(5);
    EXPECT_EQ(f.coordinator->state().value(5), 1);
    f.container.read(sessionStoreProvider.notifier())->clear();
    testsupport::drainEvents();
    // Read through the container rather than from the coordinator held above, so this is the state
    // that the new session sees.
    EXPECT_TRUE(f.container.read(chatGroupMembershipRefreshProvider).isEmpty());
}

TEST(ChatGroupMembershipSignOutTest, ASignOutClearsTheAccountsGroupSummariesAndTheAnnouncements)
{
    // Kept in a variable outside the container, so that the stored keys can be inspected after the
    // sign-out.
    const auto preferences = std::make_shared<InMemoryPreferencesStore>();
    // The application's own sign-out entries of these stores, without the other features' clean-ups.
    ProviderContainer container({ groupDisplayPreferencesProvider.overrideWithValue(
                                      std::static_pointer_cast<PreferencesStore>(preferences)),
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("42") }),
        sessionCleanupRegistryProvider.overrideWith([](Ref &) {
            // Copies entries from the default registry by name: one account clear and each
            // invalidation whose name begins with "chatGroupMembership". An entry renamed there
            // would no longer be picked up here.
            auto registry = std::make_shared<SessionCleanupRegistry>();
            const SessionCleanupRegistry defaults = defaultSessionCleanups();
            for (const auto &entry : defaults.accountClears()) {
                if (entry.name == "groupSummaryCache")
                    registry->addAccountClear(entry.name, entry.clear);
            }
            for (const auto &entry : defaults.invalidations()) {
                if (QString::fromStdString(entry.name).startsWith(QStringLiteral("chatGroupMembership")))
                    registry->addInvalidation(entry.name, entry.invalidate);
            }
            return std::shared_ptr<const SessionCleanupRegistry>(registry);
        }) });
    const std::shared_ptr<GroupSummaryCache> cache = container.read(groupSummaryCacheProvider);
    ChatGroupSummary summary = ChatGroupSummary::fromJson(refreshSummary(7, "g7", "读书会", "active", 1));
    // Written under account 42, the same id as in the initial tokens, so it belongs to the account
    // that signs out.
    testsupport::runTask(cache->write(QStringLiteral("42"), QStringLiteral("managed"), { summary }));
    container.read(chatGroupMembershipProfileRefreshesProvider.notifier())->cache(summary);
    container.read(chatGroupMembershipRefreshProvider.notifier())->markGroupChanged(7);
    // Without this check, the empty state after the sign-out could simply mean that it had never
    // been filled.
    ASSERT_FALSE(container.read(chatGroupMembershipRefreshProvider).isEmpty());

    const auto coordinator = container.read(sessionTerminationCoordinatorProvider.notifier());
    (void)testsupport::runTask(coordinator->terminate({ .serverAlreadyConfirmed = true }));
    // Asks the preferences for the stored key instead of reading through the cache, which shows
    // that the entry is gone from storage.
    EXPECT_FALSE(preferences->contains(cache->key(QStringLiteral("42"), QStringLiteral("managed"))));
    EXPECT_TRUE(container.read(chatGroupMembershipRefreshProvider).isEmpty());
    EXPECT_TRUE(container.read(chatGroupMembershipProfileRefreshesProvider).isEmpty());
}

} // namespace
