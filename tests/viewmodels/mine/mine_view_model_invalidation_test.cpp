/*
 * Checks what makes the signed-in user's profile load again or be dropped: a sign-out, a follow or
 * community join on a creator page, a follow published from elsewhere, and changes to the own
 * creator profile. By default the fake server reports a following count equal to the number of
 * profile reads so far, so the number shown tells which reply has arrived. build() signs in,
 * starts listening and waits for the first load, so a test begins with one read behind it. It then
 * triggers a change and waits for the next count.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/provider_container.h"
#include "stores/auth/session_cleanup_registry.h"
#include "stores/auth/session_termination_coordinator.h"
#include "stores/creator/creator_follow_coordinator.h"
#include "stores/creator/creator_follow_providers.h"
#include "stores/creator/creator_profile_change.h"
#include "support/cursor_page.h"
#include "support/run_task.h"
#include "support/run_task.h"
#include "viewmodels/creator/creator_detail_providers.h"
#include "viewmodels/mine/mine_view_model.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kMineReloadPath = QStringLiteral("/api/v1/me");

// Only the following count varies between replies; the id matches the user that build() signs in.
Json mineReloadProfileJson(qint64 following)
{
    return Json { { "id", 42 }, { "profile", Json { { "nickname", "小北" }, { "version", 1 } } },
        { "statistics", Json { { "following_count", following } } } };
}

// Who else reloads the own profile: the sign-out and the creator page.
class MineViewModelInvalidationTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    // Counts calls of the handler set in SetUp. Once a test registers another answer for the
    // profile path this stands still, and the server's own request count has to be used.
    int reads = 0;
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container, so the subscription ends before the container is destroyed.
    ProviderSubscription mineTab;

    void SetUp() override
    {
        f.server.on(QStringLiteral("GET"), kMineReloadPath, [this](const RecordedRequest &) {
            // Raised before the reply is built, so the first reply already reports 1.
            ++reads;
            return FakeResponse::envelope(mineReloadProfileJson(reads));
        });
    }

    // Overrides have to be known when the container is made, so a test passes its own in here and
    // cannot add them later.
    void build(std::vector<ProviderOverride> extra = {})
    {
        extra.push_back(networkClientProvider.overrideWithValue(f.client()));
        container = std::make_unique<ProviderContainer>(std::move(extra));
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-42"), QStringLiteral("entry_home"), QStringLiteral("r-42"),
                { .persist = false, .userId = QStringLiteral("42") });
        // What the mine tab does: it keeps listening, so an invalidation loads again at once.
        mineTab = container->listen(mineViewModelProvider, [](const AsyncValue<MineProfile> &) {});
        // Afterwards one read is done and its value is shown, the baseline for the counts in the
        // tests.
        runUntil([&] { return container->read(mineViewModelProvider).hasValue(); });
    }

    // Needs a loaded value. The waits below test hasValue() first and rely on && to skip this call
    // while there is none.
    qint64 followingShown() { return container->read(mineViewModelProvider).value().stat.followingCreators; }
};

TEST_F(MineViewModelInvalidationTest, SignOutLeavesTheProfileLoadingAndTheRefreshLineBlank)
{
    // The default registry's own entries for the own profile, without the other features' clean-ups.
    build({ sessionCleanupRegistryProvider.overrideWith([](Ref &) {
        auto registry = std::make_shared<SessionCleanupRegistry>();
        const SessionCleanupRegistry defaults = defaultSessionCleanups();
        // Entries are picked by name prefix, so a clean-up for the own profile whose name does not
        // start with "mine" would not run in this test.
        for (const auto &entry : defaults.invalidations()) {
            if (QString::fromStdString(entry.name).startsWith(QStringLiteral("mine")))
                registry->addInvalidation(entry.name, entry.invalidate);
        }
        return std::shared_ptr<const SessionCleanupRegistry>(registry);
    }) });
    // Replaces the counting handler once the first load is done, so the refresh fails and leaves a
    // failure message for the sign-out to clear.
    f.server.on(QStringLiteral("GET"), kMineReloadPath, FakeResponse::json(503, Json { { "code", 1 } }));
    runTask(container->read(mineViewModelProvider.notifier())->refresh());
    // Without a message here, the blank status expected after the sign-out would prove nothing.
    ASSERT_TRUE(container->read(mineRefreshStatusProvider).failureMessage.has_value());

    const auto coordinator = container->read(sessionTerminationCoordinatorProvider.notifier());
    (void)runTask(coordinator->terminate({ .serverAlreadyConfirmed = true }));
    // Loading without a value means that the old profile is gone too, not merely kept on show
    // during a reload.
    EXPECT_TRUE(container->read(mineViewModelProvider).isLoading());
    EXPECT_FALSE(container->read(mineViewModelProvider).hasValue());
    EXPECT_EQ(container->read(mineRefreshStatusProvider), MineRefreshStatus {});
    // The first load and the failed refresh make two. The sign-out sends no further profile
    // request, although the subscription from build() is still listening.
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kMineReloadPath), 2);
}

TEST_F(MineViewModelInvalidationTest, FollowingACreatorAndJoiningItsCommunityReloadTheOwnProfile)
{
    build();
    ASSERT_EQ(followingShown(), 1);
    // The creator starts out not followed, so the toggle below sends the PUT. Its entry community
    // 40 is the one joined later.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9"),
        FakeResponse::envelope(
            Json { { "id", 9 }, { "display_name", "阿岚" }, { "follower_count", 0 }, { "is_following", false },
                { "comment_presentation", "v2" }, { "entry_community", Json { { "id", 40 } } } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/creators/9/posts"),
        FakeResponse::envelope(testsupport::postListPage(Json::array())));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/communities/40/posts"),
        FakeResponse::envelope(testsupport::postListPage(Json::array())));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/followed-creators/9"),
        FakeResponse::envelope(Json { { "is_following", true }, { "follower_count", 1 }, { "changed", true } }));
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/creators/9/entry-community-memberships"),
        FakeResponse::envelope(
            Json { { "community", Json { { "id", 40 }, { "name", "读书会" }, { "is_joined", true } } } }));
    const auto creator = container->read(creatorDetailViewModelProvider(9).notifier());
    // Loading also ends on failure, so the assertion after it tells the two apart and prints the
    // error.
    runUntil([&] { return !creator->state().isLoading(); });
    ASSERT_TRUE(creator->state().hasValue()) << creator->state().errorMessage().toStdString();

    runTask(creator->toggleFollow());
    // The read count rises when the request reaches the server, before the reply is shown, so the
    // wait also asks for the new number. The wait is itself the check.
    runUntil([&] { return reads == 2 && container->read(mineViewModelProvider).hasValue() && followingShown() == 2; });
    (void)runTask(creator->enterCommunity());
    // Joining has to cause a reload of its own, which brings the third reply.
    runUntil([&] { return reads == 3 && container->read(mineViewModelProvider).hasValue() && followingShown() == 3; });
}

TEST_F(MineViewModelInvalidationTest, AFollowMadeOnAnyScreenReloadsTheOwnProfileAndARefusedOneDoesNot)
{
    build();
    const auto follows = container->read(creatorFollowCoordinatorProvider.notifier());
    const SessionIdentity session = container->read(sessionIdentityProvider);
    // The same follow is published twice. With a session generation that is not the current one it
    // is refused and returns false; with the current identity it is accepted.
    ASSERT_FALSE(follows->publish(9, SessionIdentity { session.generation + 1, session.userId }, 1, true));
    ASSERT_TRUE(follows->publish(9, session, 1, true));
    runUntil([&] { return reads == 2 && container->read(mineViewModelProvider).hasValue() && followingShown() == 2; });
    // One first load and one reload. A reload caused by the refused follow would have made a third
    // request.
    EXPECT_EQ(f.server.requestCount(QStringLiteral("GET"), kMineReloadPath), 2);
}

// The tab shows the own creator's state: a change of its settings or its homepage made on a creator screen reads
// the profile again.
TEST_F(MineViewModelInvalidationTest, AChangeOfTheOwnCreatorProfileReloadsTheOwnProfile)
{
    build();
    EntityChangeBus &bus = *container->read(entityChangeBusProvider);
    // Starts at the one read made by build(), so the two changes expect 2 and then 3.
    int expected = 1;
    const EntityChange changes[] = { CreatorProfileChange::settingsChanged(), CreatorProfileChange::homepageChanged() };
    for (const EntityChange &change : changes) {
        SCOPED_TRACE(change.what.toStdString());
        bus.publish(change);
        ++expected;
        // Each change is waited for before the next is published, so two changes cannot be covered
        // by a single reload.
        runUntil([&] {
            return reads == expected && container->read(mineViewModelProvider).hasValue() && followingShown() == expected;
        });
    }
}

} // namespace
