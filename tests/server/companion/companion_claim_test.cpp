/*
 * Checks how staff members claim open companion requests and give the claims up again. A claim
 * turns the request into a held booking under the same id, with a deadline; a withdrawal turns it
 * back into an open request, and each step raises the version by one. The tests read a record,
 * pass it through version() into the next write and read the result again; outdated or wrong
 * versions are sent on purpose to be refused.
 */
#include "companion/companion_calls.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kStaff = 10006;
// Approved by the fixture: the sample world has one staff member.
constexpr qint64 kOtherStaff = 10011;

// The helpers here read as the staff member by default, while calls made directly on
// CompanionCalls default to user 10001 and so name their user.
class CompanionClaimTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written straight to the database, because the tests need a second approved staff member
        // before their first call. INSERT OR REPLACE takes the place of a row with the same unique
        // key instead of failing.
        harness.platform().context().db.run(
            "INSERT OR REPLACE INTO companion_staff_profiles (user_id, record) VALUES (?, ?)", kOtherStaff,
            Json { { "status", "approved" }, { "version", 1 }, { "accepting_orders", true } });
    }
    Json booking(const char *id, qint64 userId = kStaff)
    {
        return calls.get(QStringLiteral("/bookings/") + QLatin1String(id), userId).data();
    }
    // Finds the id only while the request is open; once claimed, it is read with booking().
    Json request(const char *id, qint64 userId = kStaff)
    {
        return calls.get(QStringLiteral("/open-requests/") + QLatin1String(id), userId).data();
    }
    // Follows the cursor through the pages, so an id is not taken as absent just because it stands
    // on a later page.
    std::vector<std::string> openIds(qint64 userId = kStaff)
    {
        std::vector<std::string> ids;
        for (const Json &item : calls.all(QStringLiteral("/open-requests"), userId))
            ids.push_back(item["id"]);
        return ids;
    }
    static bool contains(const std::vector<std::string> &ids, const char *id)
    {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Taken from a record read earlier: the newest read lets a write pass, an older one makes it
    // stale.
    static Json version(const Json &record) { return Json { { "expected_version", record["version"] } }; }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

TEST_F(CompanionClaimTest, AClaimHoldsTheRequestForItsStaffMemberUntilWithdrawn)
{
    const Json open = request("cr-7001");
    ASSERT_EQ(open["allowed_actions"], Json::array({ "claim" }));
    // Read before the claim, because the sample data has a held booking of its own; the test
    // checks the rise by one, not a total.
    const qint64 pendingBefore = calls.get(QStringLiteral("/provider/dashboard"), kStaff).data()["counts"]["pending_confirmation"];
    const Answer claimed = calls.post(QStringLiteral("/bookings/cr-7001/claim"), version(open), kStaff, QStringLiteral("claim-1"));
    ASSERT_EQ(claimed.code(), 0) << claimed.body.toStdString();
    EXPECT_EQ(claimed.data()["status"], "CANDIDATE_HELD");
    EXPECT_EQ(claimed.data()["version"], open["version"].get<qint64>() + 1);

    // No longer open; a booking of its staff member, to withdraw while it is held.
    EXPECT_FALSE(contains(openIds(), "cr-7001"));
    EXPECT_EQ(calls.get(QStringLiteral("/open-requests/cr-7001"), kStaff).status, 404);
    const Json held = booking("cr-7001");
    EXPECT_EQ(held["viewer_role"], "provider");
    EXPECT_EQ(held["allowed_actions"], Json::array({ "withdraw_claim" }));
    EXPECT_EQ(held["provider_user_id"], "10006");
    EXPECT_TRUE(held["provider_profile"].is_object());
    EXPECT_EQ(held["product_title"], open["product_title"]);
    EXPECT_EQ(held["start_at"], open["start_at"]);
    const QString deadline = json::text(held["hold_expires_at"].get<std::string>());
    EXPECT_TRUE(deadline.endsWith(QStringLiteral("+08:00"))) << deadline.toStdString();
    // An unreadable deadline becomes 0 and the difference hugely negative, so the lower bound
    // fails.
    const qint64 left = times::parseIso(deadline).value_or(0) - times::nowMs();
    // The hold lasts 30 minutes, 1800000 ms; the one-minute band below it covers the time the test
    // takes.
    EXPECT_GT(left, 29LL * 60 * 1000);
    EXPECT_LE(left, 30LL * 60 * 1000);
    // Its buyer sees who holds it, without the staff member's actions; the staff member counts it as pending.
    const Json bought = booking("cr-7001", 10002);
    EXPECT_EQ(bought["viewer_role"], "buyer");
    EXPECT_EQ(bought["allowed_actions"], Json::array());
    EXPECT_EQ(calls.get(QStringLiteral("/provider/dashboard"), kStaff).data()["counts"]["pending_confirmation"], pendingBefore + 1);

    // The same key and body replays the first answer instead of claiming twice.
    const Answer again = calls.post(QStringLiteral("/bookings/cr-7001/claim"), version(open), kStaff, QStringLiteral("claim-1"));
    EXPECT_EQ(again.code(), 0);
    // The body still has the version from before the claim, so only a replay can succeed; the
    // header tells it from a new claim.
    EXPECT_EQ(again.header("Idempotent-Replayed"), "true");

    const Answer withdrawn = calls.post(QStringLiteral("/bookings/cr-7001/withdraw-claim"), version(held), kStaff);
    ASSERT_EQ(withdrawn.code(), 0) << withdrawn.body.toStdString();
    EXPECT_EQ(withdrawn.data()["status"], "MATCHING");
    // Open again as it was offered (to 苏苏 only), and the booking is gone from the staff member's and buyer's lists.
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cr-7001"), kStaff).status, 404);
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cr-7001"), 10002).status, 404);
    EXPECT_TRUE(contains(openIds(), "cr-7001"));
    EXPECT_FALSE(contains(openIds(kOtherStaff), "cr-7001"));
    const Json reopened = request("cr-7001");
    EXPECT_EQ(reopened["allowed_actions"], Json::array({ "claim" }));
    EXPECT_EQ(reopened["provider_profile"], nullptr);
    // Versions go on counting through the return: a request open at 1 is held at 2 and open again
    // at 3.
    EXPECT_EQ(reopened["version"], held["version"].get<qint64>() + 1);
    // No key is named, so this is a new claim and not a replay of "claim-1".
    EXPECT_EQ(calls.post(QStringLiteral("/bookings/cr-7001/claim"), version(reopened), kStaff).code(), 0);
}

TEST_F(CompanionClaimTest, ClaimsAndWithdrawalsAreRefusedWithTheirReasons)
{
    const Json open = request("cr-7003");
    const Json held = booking("cb-5101");
    ASSERT_EQ(held["status"], "CANDIDATE_HELD");
    // Five ahead of the current number, so it matches neither of the records it is sent for.
    const Json stale { { "expected_version", open["version"].get<qint64>() + 5 } };
    const Json first = version(open);
    // Another staff member takes cr-7003 first.
    ASSERT_EQ(calls.post(QStringLiteral("/bookings/cr-7003/claim"), first, kOtherStaff).code(), 0);
    // Some rows aimed at cr-7002 send the version of cr-7003, which works because both sample
    // requests start at the same one, as the check after the table confirms. The version of
    // cb-5102 is read while the table is built, before the first row is sent.
    calls.expectAnswers({
        { "a request taken meanwhile", "POST", QStringLiteral("/bookings/cr-7003/claim"), first, kStaff, 40401,
            "预约需求不存在或已被其他服务人员接取" },
        { "a request offered to someone else", "POST", QStringLiteral("/bookings/cr-7001/claim"), first, kOtherStaff, 40401 },
        { "an applicant under review", "POST", QStringLiteral("/bookings/cr-7002/claim"), first, 10004, 40401 },
        { "a booking that is no request", "POST", QStringLiteral("/bookings/cb-5001/claim"), first, kStaff, 40992 },
        { "an unknown one", "POST", QStringLiteral("/bookings/cr-9999/claim"), first, kStaff, 40401 },
        { "a stale version", "POST", QStringLiteral("/bookings/cr-7002/claim"), stale, kStaff, 40904, "预约信息已更新，请刷新后重试" },
        { "no version", "POST", QStringLiteral("/bookings/cr-7002/claim"), Json::object(), kStaff, 40001 },
        { "service history only", "POST", QStringLiteral("/bookings/cr-7002/claim"), first, 10007, 40320 },
        { "withdrawing another's hold", "POST", QStringLiteral("/bookings/cb-5101/withdraw-claim"), version(held),
            kOtherStaff, 40401 },
        { "withdrawing once the buyer accepted", "POST", QStringLiteral("/bookings/cb-5102/withdraw-claim"),
            version(booking("cb-5102")), kStaff, 40994, "用户已确认此次抢占，不能再放弃" },
        { "withdrawing an old version", "POST", QStringLiteral("/bookings/cb-5101/withdraw-claim"), stale, kStaff, 40904 },
    });
    // Nothing of the refusals changed the records.
    EXPECT_EQ(request("cr-7002")["version"], open["version"]);
    // A withdrawal that went through would have raised the version.
    EXPECT_EQ(booking("cb-5101")["version"], held["version"]);
}

TEST_F(CompanionClaimTest, TheSampleHoldRunsOutAfterStartUpAndWithdrawingOpensIt)
{
    const Json held = booking("cb-5101");
    EXPECT_EQ(held["allowed_actions"], Json::array({ "withdraw_claim" }));
    const qint64 left = times::parseIso(json::text(held["hold_expires_at"].get<std::string>())).value_or(0) - times::nowMs();
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 25LL * 60 * 1000);
    EXPECT_EQ(booking("cb-5102")["allowed_actions"], Json::array());
    // Passes when the field is absent as well as when it is null.
    EXPECT_EQ(booking("cb-5102").value("hold_expires_at", Json()), nullptr);
    // A claim of the sample world given up is an open request like the others, for every staff member.
    ASSERT_EQ(calls.post(QStringLiteral("/bookings/cb-5101/withdraw-claim"), version(held), kStaff).code(), 0);
    EXPECT_TRUE(contains(openIds(kOtherStaff), "cb-5101"));
    // The version is read as the other staff member, to whom the returned request is now open.
    EXPECT_EQ(calls.post(QStringLiteral("/bookings/cb-5101/claim"), version(request("cb-5101", kOtherStaff)), kOtherStaff).code(), 0);
    EXPECT_EQ(booking("cb-5101", kOtherStaff)["provider_user_id"], "10011");
}

} // namespace
