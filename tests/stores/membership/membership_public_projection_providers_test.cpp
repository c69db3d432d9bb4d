#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/membership_public_projection_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

QString projectionPath(qint64 userId)
{
    return QStringLiteral("/api/v1/users/%1/membership-appearance/v2").arg(userId);
}

Json projectionReply(const char *validUntil)
{
    return Json { { "evaluated_at", "2024-05-01T08:00:00Z" }, { "valid_until", validUntil },
        { "frame_id", "member_frame_02" }, { "theme_id", "member_theme_01" }, { "badge_visible", true } };
}

class MembershipProjectionFixture : public ::testing::Test {
protected:
    NetworkClientFixture net;
    FakeClock clock;
    std::unique_ptr<ProviderContainer> container;

    void SetUp() override
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            membershipClockProvider.overrideWithValue(&clock),
        });
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
                { .persist = false, .userId = QStringLiteral("42") });
    }

    int requests(qint64 userId) const { return net.server.requestCount(QStringLiteral("GET"), projectionPath(userId)); }

    MembershipPublicProjection current(qint64 userId)
    {
        return membershipDecorationFor(*container, userId, container->read(membershipPublicProjectionProvider(userId)));
    }
};

TEST_F(MembershipProjectionFixture, AUserIdOfZeroIsUndecoratedWithoutARequest)
{
    EXPECT_EQ(runTask(container->future(membershipPublicProjectionProvider(0))), MembershipPublicProjection::empty());
    EXPECT_TRUE(net.server.requests().isEmpty());
}

TEST_F(MembershipProjectionFixture, AnotherUsersDecorationIsFetchedAgainAtMostAMinuteLater)
{
    net.server.on(QStringLiteral("GET"), projectionPath(7), FakeResponse::envelope(projectionReply("2024-05-01T08:10:00Z")));
    net.server.on(QStringLiteral("GET"), projectionPath(8), FakeResponse::envelope(projectionReply("2024-05-01T08:00:20Z")));
    auto seven = container->listen(membershipPublicProjectionProvider(7), [](const auto &, const auto &) {});
    auto eight = container->listen(membershipPublicProjectionProvider(8), [](const auto &, const auto &) {});
    runUntil([this] { return current(7).frameId.has_value() && current(8).badgeVisible; });
    EXPECT_EQ(current(7).themeId, QStringLiteral("member_theme_01"));

    clock.advance(19'900ms);
    drainEvents();
    EXPECT_EQ(requests(8), 1);
    clock.advance(200ms);
    runUntil([this] { return requests(8) == 2 && current(8).badgeVisible; });
    EXPECT_EQ(requests(7), 1);
    clock.advance(40s);
    runUntil([this] { return requests(7) == 2 && requests(8) == 3; });
}

TEST_F(MembershipProjectionFixture, TheOwnDecorationDisappearsWhenItExpires)
{
    net.server.on(QStringLiteral("GET"), projectionPath(42), FakeResponse::envelope(projectionReply("2024-05-01T08:00:30Z")));
    auto own = container->listen(membershipPublicProjectionProvider(42), [](const auto &, const auto &) {});
    runUntil([this] { return current(42).badgeVisible; });
    EXPECT_EQ(current(42).frameId, QStringLiteral("member_frame_02"));

    clock.advance(30s);
    runUntil([this] { return !current(42).badgeVisible; });
    testsupport::runUntilSettled();
    EXPECT_EQ(current(42), MembershipPublicProjection::empty());
    EXPECT_EQ(requests(42), 1) << "an expired own decoration waits for the store's next read";
}

} // namespace
