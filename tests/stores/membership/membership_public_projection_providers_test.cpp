/*
 * Checks the public decoration of a user, kept per user id, against a fake server and a fake
 * clock. The session belongs to user 42, so that id is the own decoration and other ids are other
 * users. Another user's decoration is fetched again when its window ends, after a minute at most,
 * while the own one expires and waits for a refresh of the membership store. Tests hold a
 * subscription open, advance the clock, and poll until the request count or the shown decoration
 * changes.
 */
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/membership/membership_status_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/membership/current_user_membership_store.h"
#include "stores/membership/membership_public_projection_providers.h"
#include "stores/membership/membership_store_providers.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

QString projectionPath(qint64 userId)
{
    return QStringLiteral("/api/v1/users/%1/membership-appearance/v2").arg(userId);
}

// The evaluation time is fixed, so validUntil alone sets the length of the window: 08:00:20 gives
// 20 s.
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

    // Reads the present state without waiting for a load, so tests poll it with runUntil.
    MembershipPublicProjection current(qint64 userId)
    {
        return membershipDecorationFor(*container, userId, container->read(membershipPublicProjectionProvider(userId)));
    }
};

TEST_F(MembershipProjectionFixture, AUserIdOfZeroIsUndecoratedWithoutARequest)
{
    // An id of zero completes with the empty decoration instead of failing or staying open.
    EXPECT_EQ(runTask(container->future(membershipPublicProjectionProvider(0))), MembershipPublicProjection::empty());
    EXPECT_TRUE(net.server.requests().isEmpty());
}

TEST_F(MembershipProjectionFixture, AnotherUsersDecorationIsFetchedAgainAtMostAMinuteLater)
{
    // Two windows on either side of the one minute limit: ten minutes for user 7 and 20 s for user
    // 8.
    net.server.on(QStringLiteral("GET"), projectionPath(7), FakeResponse::envelope(projectionReply("2024-05-01T08:10:00Z")));
    net.server.on(QStringLiteral("GET"), projectionPath(8), FakeResponse::envelope(projectionReply("2024-05-01T08:00:20Z")));
    auto seven = container->listen(membershipPublicProjectionProvider(7), [](const auto &, const auto &) {});
    auto eight = container->listen(membershipPublicProjectionProvider(8), [](const auto &, const auto &) {});
    runUntil([this] { return current(7).frameId.has_value() && current(8).badgeVisible; });
    EXPECT_EQ(current(7).themeId, QStringLiteral("member_theme_01"));

    // 19.9 s stop just short of user 8's 20 s window, and the next 200 ms pass it.
    clock.advance(19'900ms);
    drainEvents();
    EXPECT_EQ(requests(8), 1);
    clock.advance(200ms);
    runUntil([this] { return requests(8) == 2 && current(8).badgeVisible; });
    EXPECT_EQ(requests(7), 1);
    // 60.1 s in total. User 7 is read again because of the one minute limit, long before its ten
    // minutes are over. User 8 was read again after about 20 s, so its next window has ended too.
    clock.advance(40s);
    runUntil([this] { return requests(7) == 2 && requests(8) == 3; });
}

TEST_F(MembershipProjectionFixture, TheOwnDecorationDisappearsWhenItExpires)
{
    net.server.on(QStringLiteral("GET"), projectionPath(42), FakeResponse::envelope(projectionReply("2024-05-01T08:00:30Z")));
    auto own = container->listen(membershipPublicProjectionProvider(42), [](const auto &, const auto &) {});
    runUntil([this] { return current(42).badgeVisible; });
    EXPECT_EQ(current(42).frameId, QStringLiteral("member_frame_02"));

    // Lands exactly on the end of the 30 s window, where the decoration already has to be gone.
    clock.advance(30s);
    runUntil([this] { return !current(42).badgeVisible; });
    // Gives a refetch the chance to reach the server, so that the count of one means none was
    // started.
    testsupport::runUntilSettled();
    EXPECT_EQ(current(42), MembershipPublicProjection::empty());
    EXPECT_EQ(requests(42), 1) << "an expired own decoration waits for the store's next read";
}

// The refetch waits for what is left of the window once the answer is in: 20 s less the 3 s the request took.
TEST_F(MembershipProjectionFixture, AnotherUsersRefetchCountsTheTimeTheRequestTook)
{
    net.server.on(QStringLiteral("GET"), projectionPath(8), [this](const RecordedRequest &) {
        // The clock moves inside the handler, so the 3 s pass between the request and its answer.
        clock.advance(3s);
        return FakeResponse::envelope(projectionReply("2024-05-01T08:00:20Z"));
    });
    auto eight = container->listen(membershipPublicProjectionProvider(8), [](const auto &, const auto &) {});
    runUntil([this] { return current(8).badgeVisible; });
    // 17 s of the window are left: 16.9 s bring no request, and the last 100 ms do.
    clock.advance(16'900ms);
    testsupport::runUntilSettled();
    EXPECT_EQ(requests(8), 1);
    clock.advance(100ms);
    runUntil([this] { return requests(8) == 2; });
}

// Another user's decoration never fails: a failed or useless read shows none, and sets no timer to read again.
TEST_F(MembershipProjectionFixture, AnotherUsersFailedOrExpiredReadShowsNoDecorationAndIsNotRepeated)
{
    Json numberedFrame = projectionReply("2024-05-01T08:10:00Z");
    // A number where the frame id is otherwise text makes the whole reply useless, so the theme
    // and the badge are not shown either.
    numberedFrame["frame_id"] = 2;
    net.server.on(QStringLiteral("GET"), projectionPath(7),
        FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" } }));
    net.server.on(QStringLiteral("GET"), projectionPath(8), FakeResponse::envelope(numberedFrame));
    // A window of one microsecond, answered after the request took two milliseconds: already over.
    net.server.on(QStringLiteral("GET"), projectionPath(9), [this](const RecordedRequest &) {
        clock.advance(2ms);
        return FakeResponse::envelope(projectionReply("2024-05-01T08:00:00.000001Z"));
    });
    // Keeps the three subscriptions open beyond the loop. The absence of a repeat means something
    // only while the providers are still watched.
    std::vector<ProviderSubscription> watching;
    for (const qint64 userId : { 7, 8, 9 }) {
        SCOPED_TRACE(userId);
        watching.push_back(container->listen(membershipPublicProjectionProvider(userId), [](const auto &, const auto &) {}));
        // The future completes with the empty decoration in all three cases, so a watcher never
        // sees an error.
        EXPECT_EQ(runTask(container->future(membershipPublicProjectionProvider(userId))), MembershipPublicProjection::empty());
        EXPECT_EQ(current(userId), MembershipPublicProjection::empty());
    }
    // Well past the one minute limit, so a timer set by one of these reads would have fired.
    clock.advance(5min);
    testsupport::runUntilSettled();
    for (const qint64 userId : { 7, 8, 9 }) {
        SCOPED_TRACE(userId);
        EXPECT_EQ(requests(userId), 1);
    }
}

// The own decoration outlives a failed read while its lifetime lasts, and the store's next read brings it back.
TEST_F(MembershipProjectionFixture, TheOwnDecorationOutlivesAFailedReadUntilItExpires)
{
    bool failing = false;
    // The handler looks at the flag on each request, so flipping it changes the answers from then
    // on.
    net.server.on(QStringLiteral("GET"), projectionPath(42), [&failing](const RecordedRequest &) {
        return failing ? FakeResponse::json(500, Json { { "code", 50000 }, { "message", "服务繁忙" } })
                       : FakeResponse::envelope(projectionReply("2024-05-01T08:01:00Z"));
    });
    auto own = container->listen(membershipPublicProjectionProvider(42), [](const auto &, const auto &) {});
    runUntil([this] { return current(42).badgeVisible; });
    const std::shared_ptr<CurrentUserMembershipStore> store = container->read(currentUserMembershipStoreProvider.notifier());

    failing = true;
    clock.advance(20s);
    // The visible refresh also reads the own decoration again. That read fails here, but the
    // refresh itself does not throw.
    runTask(store->refreshVisible());
    ASSERT_EQ(requests(42), 2);
    testsupport::runUntilSettled();
    EXPECT_EQ(current(42).frameId, QStringLiteral("member_frame_02")) << "40 s of its lifetime are left";

    // 20 s and 40 s make up the 60 s window of the first answer. The failed read in between
    // neither shortened nor extended it.
    clock.advance(40s);
    runUntil([this] { return !current(42).badgeVisible; });
    EXPECT_EQ(current(42), MembershipPublicProjection::empty());

    failing = false;
    // The reply is the same as the first one and is shown again, because its 60 s count from this
    // read. The third request comes from the refresh, not from the expiry.
    runTask(store->refreshVisible());
    runUntil([this] { return current(42).badgeVisible; });
    EXPECT_EQ(requests(42), 3);
}

} // namespace
