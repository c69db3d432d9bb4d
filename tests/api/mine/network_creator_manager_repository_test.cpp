/*
 * Checks the dashboard of creator managers at three levels: decoding, the requests of the
 * repository, and the provider that depends on the session. Decoding is lenient and falls back to
 * defaults, among them a quota of 3. Writes carry the version last seen as a precondition and
 * return the delegation from the reply. The provider test uses the real repository on a fake
 * server, so a request sent while signed out would show up in the recorded list.
 */
#include "api/mine/network_creator_manager_repository.h"

#include "api/client/network_client_fixture.h"
#include "api/mine/creator_manager_dashboard.h"
#include "api/mine/creator_manager_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(CreatorManagerDashboardTest, DecodesItemsAndTheQuotaLeniently)
{
    struct Case {
        Json json;
        qint64 maxManagers;
        qsizetype items;
    };
    // The quota may be an integer given as text, but the floating 5.0 is not taken and gives the
    // default 3. Items that are an object or null count as an empty list, and in a real list the
    // entry 1 is skipped while the object is kept.
    const Case cases[] = {
        { Json { { "max_managers", "5" } }, 5, 0 },
        { Json { { "max_managers", 5.0 } }, 3, 0 },
        { Json { { "items", Json::object() } }, 3, 0 },
        { Json { { "items", nullptr } }, 3, 0 },
        { Json { { "items", Json::array({ 1, Json { { "id", 9 } } }) } }, 3, 1 },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.json.dump());
        const CreatorManagerDashboard dashboard = CreatorManagerDashboard::fromJson(row.json);
        EXPECT_EQ(dashboard.maxManagers, row.maxManagers);
        EXPECT_EQ(dashboard.items.size(), row.items);
    }
    // Refers to the last row of the table by its index, so a row inserted before it would shift
    // this. value(0) gives a default element if the list is empty, where first() would be
    // undefined behaviour.
    const CreatorManagerDelegation only
        = CreatorManagerDashboard::fromJson(cases[4].json).items.value(0);
    EXPECT_EQ(only.id, 9);
    // A delegation without a status counts as pending.
    EXPECT_TRUE(only.isPending());
    EXPECT_EQ(only.creatorName, QStringLiteral("创作者"));
    EXPECT_EQ(only.managerNickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(only.version, 0);
    EXPECT_FALSE(only.expiresAt);
    EXPECT_FALSE(CreatorManagerDelegation::fromJson(Json { { "expires_at", "soon" } }).expiresAt);
}

// A write names the version the user saw in double quotes and the caller's key; the list is a plain read.
TEST(NetworkCreatorManagerRepositoryTest, SendsTheVersionAndTheKeyOfEachWrite)
{
    NetworkClientFixture net;
    const Json delegation { { "id", 7 }, { "status", "active" }, { "version", 13 } };
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/creator-manager-invitations/7/decisions"),
        FakeResponse::envelope(delegation));
    net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v1/me/managed-creators/7"),
        FakeResponse::envelope(delegation));
    NetworkCreatorManagerRepository repository(net.client());
    // Only the id and the version are set, as these are what a write needs: 7 goes into the path
    // and 12 into If-Match. The reply has version 13, so sending anything but the seen version
    // would be noticed.
    CreatorManagerDelegation seen;
    seen.id = 7;
    seen.version = 12;

    // The active state can only come from the reply, because seen was given no status.
    EXPECT_TRUE(runTask(repository.decide(seen, QStringLiteral("accept"), QStringLiteral("key-1"))).isActive());
    RecordedRequest sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"12\""));
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-1"));
    ASSERT_TRUE(sent.json);
    EXPECT_EQ(sent.json->dump(), R"({"decision":"accept"})");

    (void)runTask(repository.exit(seen, QStringLiteral("key-2")));
    sent = net.server.requests().last();
    EXPECT_EQ(sent.header("If-Match"), QByteArray("\"12\""));
    // Leaving is a DELETE whose path and headers say everything, so it has no body.
    EXPECT_TRUE(sent.body.isEmpty());
}

// Signed out, the dashboard is empty with its quota and nothing is asked.
TEST(ManagedCreatorDashboardProviderTest, SignedOutGivesTheEmptyDashboardWithoutARequest)
{
    NetworkClientFixture net;
    // The default SessionIdentity stands for the signed-out state. The provider has to return
    // before it asks the repository.
    ProviderContainer container({ creatorManagerRepositoryProvider.overrideWithValue(
                                      std::make_shared<NetworkCreatorManagerRepository>(net.client())),
        sessionIdentityProvider.overrideWithValue(SessionIdentity {}) });
    const CreatorManagerDashboard dashboard = runTask(container.future(managedCreatorDashboardProvider));
    EXPECT_TRUE(dashboard.items.isEmpty());
    EXPECT_EQ(dashboard.maxManagers, 3);
    EXPECT_TRUE(net.server.requests().isEmpty());
}

} // namespace
