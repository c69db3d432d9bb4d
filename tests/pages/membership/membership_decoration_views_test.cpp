/*
 * Covers two membership decorations: the geometry that fits a frame around an avatar, and the
 * profile badge that appears when the server's appearance answer asks for it. The geometry is a
 * direct calculation, while the badge goes through a faked server and clock, so its test runs the
 * event loop until the answer takes effect.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "components/membership/membership_frame_geometry.h"
#include "pages/membership/membership_profile_badge.h"
#include "providers/provider_container.h"
#include "stores/auth/session_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

TEST(MembershipFrameGeometryTest, CentresTheOpeningOnTheAvatar)
{
    // For a 96 wide avatar the frame is about 145.3 wide and starts at -24.4, so it reaches 24.4
    // past the left edge and 145.3 - 24.4 - 96 = 24.9 past the right.
    const auto geometry = MembershipFrameGeometry::of(QStringLiteral("member_frame_01"), 96);
    ASSERT_TRUE(geometry);
    EXPECT_NEAR(geometry->scale, 0.2837, 0.0001);
    EXPECT_NEAR(geometry->frame.width(), 145.3, 0.1);
    EXPECT_NEAR(geometry->frame.left(), -24.4, 0.1);
    EXPECT_NEAR(geometry->frame.top(), -33.0, 0.1);
    // An identifier without known geometry and a missing one both give no result, so callers must
    // handle the empty case.
    EXPECT_FALSE(MembershipFrameGeometry::of(QStringLiteral("member_frame_07"), 96));
    EXPECT_FALSE(MembershipFrameGeometry::of(std::nullopt, 96));
}

TEST(MembershipProfileBadgeTest, ShowsWhileTheDecorationAsksForIt)
{
    NetworkClientFixture net;
    FakeClock clock;
    ProviderContainer container({ networkClientProvider.overrideWithValue(net.client()),
        membershipClockProvider.overrideWithValue(&clock) });
    container.read(sessionStoreProvider.notifier())
        ->setSession(QStringLiteral("acc"), QStringLiteral("entry_home"), QStringLiteral("ref"),
            { .persist = false, .userId = QStringLiteral("42") });
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/7/membership-appearance/v2"),
        FakeResponse::envelope(Json { { "evaluated_at", "2024-05-01T08:00:00Z" },
            { "valid_until", "2024-05-01T08:10:00Z" }, { "badge_visible", true } }));
    // Differs from the first answer only in using the number 1 in place of true. The badge must
    // not take it as a yes.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/users/8/membership-appearance/v2"),
        FakeResponse::envelope(Json { { "evaluated_at", "2024-05-01T08:00:00Z" },
            { "valid_until", "2024-05-01T08:10:00Z" }, { "badge_visible", 1 } }));

    QWidget host;
    MembershipProfileBadge member(container, 7, &host);
    MembershipProfileBadge other(container, 8, &host);
    EXPECT_FALSE(member.isShown());
    runUntil([&] { return member.isShown(); });
    // The first badge's answer may arrive before the second's. The extra 20 ms lets the other one
    // be processed, so that hidden means refused and not merely still waiting.
    drainEvents(std::chrono::milliseconds(20));
    EXPECT_FALSE(other.isShown());
    EXPECT_EQ(net.server.requests().size(), 2);
}

} // namespace
