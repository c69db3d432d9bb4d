/*
 * Runs NetworkMembershipStatusRepository against a fake server and checks how a membership status
 * reply becomes a MembershipStatus or an error. The fixture class registers one reply for the
 * status path, loads it through a fresh repository and hands back the decoded value. One valid
 * document serves as the base: the first test reads it as it stands, the second breaks one rule of
 * it per case and expects the same refusal each time. The last test skips the helper, because it
 * needs a failed HTTP reply instead of a successful envelope.
 */
#include "api/client/network_client_fixture.h"
#include "api/membership/membership_status.h"
#include "api/membership/network_membership_status_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kStatusReadPath = QStringLiteral("/api/v1/me/membership-status");

// A display-only status of an active member with one later interval.
Json displayOnlyStatus()
{
    // Keep this document valid as a whole, since the rejection cases each change one thing in it.
    // The server time, 1 May 08:00Z, lies inside the current interval of 1 April to 1 June, and
    // the later interval begins after that one has ended. The second source has no start or end,
    // which is accepted only while its state is quarantined.
    return Json { { "entitlement_revision", "rev-7" }, { "server_time", "2024-05-01T08:00:00Z" },
        { "active_now", true }, { "purchase_eligible", false }, { "purchase_reason", "display_only" },
        { "display_environment", "production" },
        { "current_contiguous_interval", Json { { "start", "2024-04-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } } },
        { "future_intervals", Json::array({ Json { { "start", "2024-07-01T00:00:00+08:00" }, { "end", "2024-08-01T00:00:00+08:00" } } }) },
        { "sources", Json::array({ Json { { "order_id", "o-1" }, { "channel", "apple_iap" }, { "trial", false },
                                     { "auto_renew", true }, { "source_state", "active" },
                                     { "start", "2024-04-01T00:00:00Z" }, { "end", "2024-06-01T00:00:00Z" } },
                         Json { { "order_id", "o-2" }, { "channel", "wechat_app" }, { "trial", false },
                             { "source_state", "quarantined" } } }) },
        { "next_transition_at", "2024-06-01T00:00:00Z" },
        { "apple_subscription", Json { { "auto_renew", true }, { "billing_state", "ok" } } } };
}

class MembershipStatusReadTest : public ::testing::Test {
protected:
    NetworkClientFixture net;

    // The reply must be registered before the repository asks for it. The rejection test calls
    // this once per case on the same server, so it relies on the reply set here being the one
    // served.
    MembershipStatus load(const Json &data)
    {
        net.server.on(QStringLiteral("GET"), kStatusReadPath, FakeResponse::envelope(data));
        NetworkMembershipStatusRepository repository(net.client());
        return runTask(repository.loadMembership());
    }
};

TEST_F(MembershipStatusReadTest, SendsTheDisplayEnvironmentAndKeepsItOnTheStatus)
{
    const MembershipStatus status = load(displayOnlyStatus());

    // An ASSERT, because first() on an empty list must not be reached.
    ASSERT_EQ(net.server.requests().size(), 1);
    const RecordedRequest &request = net.server.requests().first();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.path, kStatusReadPath);
    // Compared as raw text, so an additional parameter would fail here too.
    EXPECT_EQ(request.rawQuery, QStringLiteral("environment=production"));
    EXPECT_EQ(status.displayEnvironment, QStringLiteral("production"));
    EXPECT_EQ(status.entitlementRevision, QStringLiteral("rev-7"));
    EXPECT_TRUE(status.activeNow);
    ASSERT_EQ(status.futureIntervals.size(), 1);
    // Midnight on 1 July at +08:00 is eight hours earlier in UTC, hence 16:00 on 30 June.
    EXPECT_EQ(status.futureIntervals.first().start, *Instant::parseIso(QStringLiteral("2024-06-30T16:00:00Z")));
    ASSERT_EQ(status.sources.size(), 2);
    EXPECT_EQ(status.sources[0].autoRenew, true);
    EXPECT_FALSE(status.sources[1].start.has_value());
    EXPECT_EQ(status.appleSubscription->billingState, QStringLiteral("ok"));
}

TEST_F(MembershipStatusReadTest, RejectsEveryReplyThatIsNotDisplayOnlyOrBreaksARule)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> edit;
    };
    // Some cases sit right on a boundary. The touching interval starts at 1 June 00:00Z, exactly
    // where the current one ends, so equality is already refused. The half interval goes on the
    // quarantined source, which shows that quarantine excuses a missing interval but not a start
    // without an end.
    const std::vector<Case> cases = {
        { "purchase eligible", [](Json &d) { d["purchase_eligible"] = true; } },
        { "no purchase reason", [](Json &d) { d.erase("purchase_reason"); } },
        { "other environment", [](Json &d) { d["display_environment"] = "sandbox"; } },
        { "no environment", [](Json &d) { d.erase("display_environment"); } },
        { "not an object", [](Json &d) { d = Json::array(); } },
        { "blank revision", [](Json &d) { d["entitlement_revision"] = "  "; } },
        { "time without zone", [](Json &d) { d["server_time"] = "2024-05-01T08:00:00"; } },
        { "active without interval", [](Json &d) { d.erase("current_contiguous_interval"); } },
        { "interval not holding the server time",
            [](Json &d) { d["current_contiguous_interval"]["start"] = "2024-05-02T00:00:00Z"; } },
        { "future interval touching the current one",
            [](Json &d) { d["future_intervals"][0]["start"] = "2024-06-01T00:00:00Z"; } },
        { "source without interval, not quarantined", [](Json &d) { d["sources"][1]["source_state"] = "active"; } },
        { "source with half an interval", [](Json &d) { d["sources"][1]["start"] = "2024-04-01T00:00:00Z"; } },
        { "unknown channel", [](Json &d) { d["sources"][0]["channel"] = "card"; } },
        { "trial as text", [](Json &d) { d["sources"][0]["trial"] = "false"; } },
        { "future intervals missing", [](Json &d) { d.erase("future_intervals"); } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new copy per case, so that one edit can't leak into the next.
        Json data = displayOnlyStatus();
        c.edit(data);
        try {
            (void)load(data);
            // Records the failure without throwing, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
            EXPECT_EQ(error.message(), QStringLiteral("会员支付数据暂时无法读取，请重试"));
        }
    }
}

TEST_F(MembershipStatusReadTest, PassesEnvelopeFailuresThrough)
{
    // The 403 and the code 40301 must reach the caller unchanged. If the repository turned this
    // into its own invalid-response error, the caller could no longer tell a refusal from
    // unreadable data.
    net.server.on(QStringLiteral("GET"), kStatusReadPath,
        FakeResponse::json(403, Json { { "code", 40301 }, { "message", "无权访问" }, { "data", nullptr } }));
    NetworkMembershipStatusRepository repository(net.client());
    try {
        (void)runTask(repository.loadMembership());
        ADD_FAILURE() << "accepted";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 403);
        EXPECT_EQ(error.code(), 40301);
    }
}

} // namespace
