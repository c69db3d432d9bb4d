/*
 * Checks the mine page's view model in two ways: its label rules are called directly with tables
 * of input and expected text, and its loading runs against a fake server through a provider
 * container. The fixture's SetUp builds the container and answers the invitation list with an
 * empty page; a test then adds its own profile answer, signs in, and only after that creates the
 * view model. Replies arrive asynchronously, so a test waits with runUntil or runTask before it
 * looks at the state.
 */
#include "viewmodels/mine/mine_page_view_model.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/mine/creator_manager_dashboard.h"
#include "api/mine/creator_manager_providers.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(MinePageRulesTest, LevelsCountsAndApplicationEntries)
{
    // The prefix is matched in lower case only: "lv3" becomes "Lv.3", while "Lv2" is not
    // recognised and is kept whole behind "Lv.". A missing level counts as level 1.
    const std::pair<std::optional<QString>, QString> levels[]
        = { { QStringLiteral("lv3"), QStringLiteral("Lv.3") }, { QStringLiteral("Lv2"), QStringLiteral("Lv.Lv2") },
              { std::nullopt, QStringLiteral("Lv.1") } };
    for (const auto &[level, label] : levels)
        EXPECT_EQ(MinePageViewModel::levelLabel(level), label) << label.toStdString();

    // From 10000 on the count is given in units of ten thousand: 12000 / 10000 gives 1.2, and an
    // exact 10000 gives 1 without a trailing ".0". 9999 is still written out.
    const std::pair<qint64, QString> counts[] = { { 12000, QStringLiteral("1.2万") }, { 10000, QStringLiteral("1万") },
        { 9999, QStringLiteral("9999") }, { 0, QStringLiteral("0") } };
    for (const auto &[count, text] : counts)
        EXPECT_EQ(MinePageViewModel::compactCount(count), text) << count;

    // A missing status and "none" are different cases: the first means the status is not known
    // yet, the second offers the user to join. Only the text half of the returned pair is
    // compared.
    const std::pair<std::optional<QString>, QString> entries[] = { { QStringLiteral("pending"), QStringLiteral("审核中") },
        { QStringLiteral("resubmitted"), QStringLiteral("审核中") }, { QStringLiteral("rejected"), QStringLiteral("未通过") },
        { QStringLiteral("approved"), QStringLiteral("已通过") }, { std::nullopt, QStringLiteral("状态待同步") },
        { QStringLiteral("none"), QStringLiteral("加入远帆计划") } };
    for (const auto &[status, value] : entries)
        EXPECT_EQ(MinePageViewModel::applicationEntry(status).second, value) << value.toStdString();

    // One profile is changed a field at a time, so each expectation depends on the last field set.
    // Being verified with an active creator status is not enough without an id, and a frozen
    // account overrules all three.
    MineProfile creator;
    creator.verified = true;
    creator.creatorStatus = QStringLiteral("active");
    EXPECT_FALSE(MinePageViewModel::isActiveCreatorProfile(creator)) << "no creator id: an ordinary user";
    creator.creatorId = QStringLiteral("7");
    EXPECT_TRUE(MinePageViewModel::isActiveCreatorProfile(creator));
    creator.status = QStringLiteral("frozen");
    EXPECT_FALSE(MinePageViewModel::isActiveCreatorProfile(creator));
}

class MinePageViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda below captures this by value and is mutable, so it advances its own copy: the
        // clock returns 1000, 2000 and so on, and no two readings are equal. Nothing refers to the
        // local after SetUp returns.
        qint64 now = 0;
        // Tests that loop over cases call SetUp again. That replaces the container, and with it
        // the session and cached state, but keeps the fixture's server and its request log.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(f.client()),
            primaryTabRefreshProvider.overrideWithValue(std::make_shared<PrimaryTabRefresh>([now]() mutable {
                return now += 1000;
            })) });
        // The default is no invitations. A test that needs some must register this path again
        // after SetUp, or this answer would replace its own.
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/creator-manager-invitations"),
            FakeResponse::envelope(Json { { "items", Json::array() } }));
    }

    // Both session strings are derived from the user id, "42" giving "a-42" and "r-42", so two
    // users signed in one after the other never share them. The session is not persisted.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a-") + userId, QStringLiteral("entry_home"), QStringLiteral("r-") + userId,
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }

    // The path is compared in full, because the invitation list lives below the same path and must
    // not be counted as a profile read.
    int profileReads() const
    {
        int reads = 0;
        for (const RecordedRequest &request : f.server.requests())
            reads += request.method == QStringLiteral("GET") && request.path == QStringLiteral("/api/v1/me");
        return reads;
    }

    // Declared before the container, so it is destroyed after it: the container holds an override
    // made from this fixture's client.
    NetworkClientFixture f;
    std::unique_ptr<ProviderContainer> container;
};

// The profile of the signed-in user shows; with a user id that is no number neither profile nor cached user
// does.
TEST_F(MinePageViewModelTest, ShowsOnlyTheSignedInUsersProfile)
{
    // The id in the reply is the id of the user signed in below.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"),
        FakeResponse::envelope(Json { { "id", "42" }, { "cobo_handle", "river42" } }));
    signIn(QStringLiteral("42"));
    MinePageViewModel viewModel(*container);
    runUntil([&] { return viewModel.state().profile.has_value(); });
    EXPECT_EQ(viewModel.state().profile->coboId, QStringLiteral("river42"));
    EXPECT_FALSE(viewModel.state().activeCreator);
    EXPECT_FALSE(viewModel.state().errorTitle);

    // The same view model stays alive across this sign-in, so it has to notice the new session
    // itself. The wait ends when the old profile is gone, and the cached user is checked after
    // that.
    signIn(QStringLiteral("abc"));
    runUntil([&] { return !viewModel.state().profile; });
    EXPECT_FALSE(viewModel.state().cachedUser);
}

// A failed first load without a cached user is an error card with the load's title; an unauthorized one asks
// to sign in again.
TEST_F(MinePageViewModelTest, AFailedLoadGivesTheErrorCard)
{
    // The titles differ from the messages in the replies: the view model chooses them by the kind
    // of failure and does not pass the server's text through as title.
    const struct {
        FakeResponse reply;
        QString title;
        bool unauthorized;
    } cases[] = {
        { FakeResponse::json(400, Json { { "code", 40001 }, { "message", "出错了" } }),
            QStringLiteral("个人资料暂时没有加载出来"), false },
        { FakeResponse::json(401, Json { { "code", 40102 }, { "message", "登录已失效" } }),
            QStringLiteral("登录状态已失效"), true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.title.toStdString());
        // Gives each row a fresh container, so the session and error of the row before cannot
        // satisfy the wait. The view model is local to the loop body and is gone before the next
        // call replaces its container.
        SetUp();
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), row.reply);
        signIn(QStringLiteral("42"));
        MinePageViewModel viewModel(*container);
        runUntil([&] { return viewModel.state().errorTitle.has_value(); });
        EXPECT_EQ(*viewModel.state().errorTitle, row.title);
        EXPECT_EQ(viewModel.state().errorUnauthorized, row.unauthorized);
        EXPECT_FALSE(viewModel.state().showsSyncNotice);
    }
}

// Only a tab refresh generation later than the one seen at the start reads the profile again, once.
TEST_F(MinePageViewModelTest, ATabRefreshReadsTheProfileOnceForEachNewGeneration)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(Json { { "id", "42" } }));
    signIn(QStringLiteral("42"));
    const std::shared_ptr<PrimaryTabRefresh> tabs = container->read(primaryTabRefreshProvider);
    // Requests made before the view model exists move the generation past its initial value. The
    // view model has to take the current generation as already seen, or its first refresh would
    // read the profile again.
    for (int i = 0; i < 3; ++i)
        tabs->requestRefresh(PrimaryTabRefresh::mine);
    MinePageViewModel viewModel(*container);
    runUntil([&] { return viewModel.state().profile.has_value(); });
    // Taken after the first load, so that the comparisons below count only what the tab refreshes
    // add.
    const int before = profileReads();
    runTask(viewModel.refreshForTab(tabs->generation(PrimaryTabRefresh::mine)));
    EXPECT_EQ(profileReads(), before) << "the generation seen at the start refreshes nothing";
    tabs->requestRefresh(PrimaryTabRefresh::mine);
    runTask(viewModel.refreshForTab(tabs->generation(PrimaryTabRefresh::mine)));
    // The second call passes the same generation as the one before and must read nothing, hence
    // one more read and not two.
    runTask(viewModel.refreshForTab(tabs->generation(PrimaryTabRefresh::mine)));
    EXPECT_EQ(profileReads(), before + 1);
}

// Active and pending delegations count; two pending of three give the invitation count, other statuses nothing.
TEST_F(MinePageViewModelTest, TheCommunityManagementEntryCountsPendingInvitations)
{
    // In the first row two of the four entries are pending, so the text names 2. Without a pending
    // one, an active delegation gives the plain management text, and with neither there is no
    // value.
    const struct {
        Json statuses;
        std::optional<QString> value;
    } cases[] = {
        { Json::array({ "pending", "active", "pending", "revoked" }), QStringLiteral("2 条邀请待接受") },
        { Json::array({ "active" }), QStringLiteral("管理受托社区") },
        { Json::array({ "revoked", "expired" }), std::nullopt },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.statuses.dump());
        SetUp();
        Json items = Json::array();
        // The size is read before the push, so the ids run from 1 upwards.
        for (const Json &status : row.statuses)
            items.push_back(Json { { "id", items.size() + 1 }, { "status", status } });
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/creator-manager-invitations"),
            FakeResponse::envelope(Json { { "items", items } }));
        f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me"), FakeResponse::envelope(Json { { "id", "42" } }));
        signIn(QStringLiteral("42"));
        MinePageViewModel viewModel(*container);
        // Waits for the dashboard and not for the value itself, because the last row expects no
        // value and such a wait would never end.
        runUntil([&] { return container->read(managedCreatorDashboardProvider).hasValue(); });
        EXPECT_EQ(viewModel.state().communityManagementValue, row.value);
    }
}

} // namespace
