#include "companion/companion_calls.h"
#include "core/times.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kStaff = 10006;
constexpr qint64 kOtherStaff = 10008;

class CompanionClaimTest : public ::testing::Test {
protected:
    Json booking(const char *id, qint64 userId = kStaff)
    {
        return calls.get(QStringLiteral("/bookings/") + QLatin1String(id), userId).data();
    }
    static Json version(const Json &booking) { return Json { { "expected_version", booking["version"] } }; }
    // The open request as the staff side reads it before claiming: the buyer's copy, which any staff may act on.
    Json openRequest(const char *id)
    {
        const Json seen = calls.get(QStringLiteral("/bookings/") + QLatin1String(id), 10002).data();
        EXPECT_EQ(seen["status"], "MATCHING");
        return seen;
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

TEST_F(CompanionClaimTest, AClaimHoldsTheRequestForItsStaffMemberUntilWithdrawn)
{
    const Json open = openRequest("cb-5002");
    const Answer claimed = calls.post(QStringLiteral("/bookings/cb-5002/claim"), version(open), kStaff, QStringLiteral("claim-1"));
    ASSERT_EQ(claimed.code(), 0) << claimed.body.toStdString();
    EXPECT_EQ(claimed.data()["status"], "CANDIDATE_HELD");
    EXPECT_EQ(claimed.data()["version"], open["version"].get<qint64>() + 1);

    const Json held = booking("cb-5002");
    EXPECT_EQ(held["viewer_role"], "provider");
    EXPECT_EQ(held["status"], "CANDIDATE_HELD");
    EXPECT_EQ(held["allowed_actions"], Json::array({ "withdraw_claim" }));
    EXPECT_EQ(held["provider_user_id"], "10006");
    EXPECT_TRUE(held["provider_profile"].is_object());
    // Held for half an hour from now, written in Beijing time.
    const QString deadline = json::text(held["hold_expires_at"].get<std::string>());
    EXPECT_TRUE(deadline.endsWith(QStringLiteral("+08:00"))) << deadline.toStdString();
    const qint64 left = times::parseIso(deadline).value_or(0) - times::nowMs();
    EXPECT_GT(left, 29LL * 60 * 1000);
    EXPECT_LE(left, 30LL * 60 * 1000);
    // The buyer sees who holds it, without the staff member's actions.
    EXPECT_EQ(booking("cb-5002", 10002)["allowed_actions"], Json::array());
    // It is among the staff member's own orders now.
    bool listed = false;
    for (const Json &item : calls.all(QStringLiteral("/bookings?scope=provider"), kStaff))
        listed = listed || item["id"] == "cb-5002";
    EXPECT_TRUE(listed);

    // The same key and body replays the first answer instead of claiming twice.
    const Answer again = calls.post(QStringLiteral("/bookings/cb-5002/claim"), version(open), kStaff, QStringLiteral("claim-1"));
    EXPECT_EQ(again.code(), 0);
    EXPECT_EQ(again.header("Idempotent-Replayed"), "true");

    const Answer withdrawn = calls.post(QStringLiteral("/bookings/cb-5002/withdraw-claim"), version(held), kStaff);
    ASSERT_EQ(withdrawn.code(), 0) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["status"], "MATCHING");
    // Open again: the staff member no longer sees it as theirs, another one may claim it.
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cb-5002"), kStaff).status, 404);
    const Json reopened = openRequest("cb-5002");
    EXPECT_EQ(reopened["provider_profile"], nullptr);
    EXPECT_EQ(reopened["hold_expires_at"], nullptr);
    EXPECT_EQ(calls.post(QStringLiteral("/bookings/cb-5002/claim"), version(reopened), kOtherStaff).code(), 0);
}

TEST_F(CompanionClaimTest, ClaimsAndWithdrawalsAreRefusedWithTheirReasons)
{
    const Json open = openRequest("cb-5002");
    const Json held = booking("cb-5102");
    ASSERT_EQ(held["status"], "CANDIDATE_HELD");
    const Json stale { { "expected_version", open["version"].get<qint64>() + 5 } };
    calls.expectAnswers({
        { "a booking nobody may claim", "POST", QStringLiteral("/bookings/cb-5001/claim"), version(open), kOtherStaff, 40401 },
        { "an unknown booking", "POST", QStringLiteral("/bookings/cb-9999/claim"), version(open), kStaff, 40401 },
        { "the buyer's own request", "POST", QStringLiteral("/bookings/cb-5002/claim"), version(open), 10002, 40991,
            "不能接取自己发布的预约需求" },
        { "a booking held already", "POST", QStringLiteral("/bookings/cb-5102/claim"), version(held), kStaff, 40992 },
        { "a stale version", "POST", QStringLiteral("/bookings/cb-5002/claim"), stale, kStaff, 40904,
            "预约信息已更新，请刷新后重试" },
        { "no version", "POST", QStringLiteral("/bookings/cb-5002/claim"), Json::object(), kStaff, 40001 },
        { "service history only", "POST", QStringLiteral("/bookings/cb-5002/claim"), version(open), 10007, 40320 },
        { "withdrawing another's hold", "POST", QStringLiteral("/bookings/cb-5102/withdraw-claim"), version(held),
            kOtherStaff, 40401 },
        { "withdrawing once the buyer accepted", "POST", QStringLiteral("/bookings/cb-5103/withdraw-claim"),
            version(booking("cb-5103")), kStaff, 40994, "用户已确认此次抢占，不能再放弃" },
        { "withdrawing an old version", "POST", QStringLiteral("/bookings/cb-5102/withdraw-claim"), stale, kStaff, 40904 },
    });
    // Nothing of the refusals changed the records.
    EXPECT_EQ(openRequest("cb-5002")["version"], open["version"]);
    EXPECT_EQ(booking("cb-5102")["version"], held["version"]);
}

TEST_F(CompanionClaimTest, TheSampleStaffMemberHasClaimsInEachStep)
{
    const Json held = booking("cb-5102");
    EXPECT_EQ(held["allowed_actions"], Json::array({ "withdraw_claim" }));
    const qint64 left = times::parseIso(json::text(held["hold_expires_at"].get<std::string>())).value_or(0) - times::nowMs();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 25LL * 60 * 1000);
    const Json accepted = booking("cb-5103");
    EXPECT_EQ(accepted["status"], "AWAITING_PAYMENT");
    EXPECT_EQ(accepted["allowed_actions"], Json::array());
    EXPECT_EQ(accepted.value("hold_expires_at", Json()), nullptr);
}

} // namespace
