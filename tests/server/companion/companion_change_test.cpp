/*
 * Checks how a companion booking is cancelled during its service and how its times are changed, by
 * calling as buyer, staff member and stranger and comparing statuses, allowed actions, amounts and
 * refusal codes. The version found in a record goes back as "expected_version" with the next
 * write. Where a table of refused calls shares a record with a later write, the table runs first,
 * since an accepted write raises the version. GoogleTest builds a new fixture for each test.
 */
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

#include <set>

using namespace servertest;

namespace {

// The same id as the default user of CompanionCalls, so calls that name no user act as the buyer.
constexpr qint64 kChangeBuyer = 10001;
constexpr qint64 kChangeStaff = 10006;
constexpr qint64 kChangeStranger = 10002;

class CompanionChangeTest : public ::testing::Test {
protected:
    // Reads one page and keeps the order it is served in; some tests index into the list and so
    // depend on that order.
    Json cancellations(const char *bookingId, qint64 userId = kChangeBuyer)
    {
        return calls.get(QStringLiteral("/bookings/%1/cancellation-requests").arg(QLatin1String(bookingId)), userId).data()["items"];
    }
    // Finds an item wherever it stands in the list. An unknown id gives null, so the field checks
    // that follow fail.
    static Json byId(const Json &items, const char *id)
    {
        for (const Json &item : items)
            if (item["id"] == id)
                return item;
        return nullptr;
    }
    Json booking(const char *id, qint64 userId = kChangeBuyer)
    {
        return calls.get(QStringLiteral("/bookings/") + QLatin1String(id), userId).data();
    }
    Json change(const char *id, qint64 userId = kChangeBuyer)
    {
        return calls.get(QStringLiteral("/changes/") + QLatin1String(id), userId).data();
    }

    // Declared before calls, which keeps a reference to it: members are built in this order and
    // destroyed in reverse.
    PlatformHarness harness;
    CompanionCalls calls { harness };
};

// The sample booking in service holds a rejected and a pending request: only its staff member may decide the
// pending one, and its buyer may not ask again while it waits.
TEST_F(CompanionChangeTest, EachPartySeesTheRequestsWithItsOwnActions)
{
    const Json seen = cancellations("cb-6301");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["status"], "rejected");
    EXPECT_EQ(seen[0]["reason"], "<b>临时</b>有事，想提前结束");
    EXPECT_EQ(seen[1]["allowed_actions"], Json::array());
    EXPECT_EQ(byId(cancellations("cb-6301", kChangeStaff), "cc-6302")["allowed_actions"], Json::array({ "accept", "reject" }));
    const Json settled = byId(cancellations("cb-6303"), "cc-6304");
    EXPECT_EQ(settled["status"], "accepted");
    // The two amounts split one total: 12850 + 7150 = 20000.
    EXPECT_EQ(settled["payable_minor"], 12850);
    EXPECT_EQ(settled["refund_minor"], 7150);

    // Carries the current version and a proper reason, so that only the waiting request can cause
    // the 40933 below.
    const Json version { { "expected_version", booking("cb-6301")["version"] }, { "reason", "再问一次" } };
    // Each write gets a key of its own, so no row replays another's answer. Blanks alone do not
    // count as a reason.
    calls.expectAnswers({
        { "a stranger reads nothing", "GET", "/bookings/cb-6301/cancellation-requests", nullptr, kChangeStranger, 40401 },
        { "one pending at a time", "POST", "/bookings/cb-6301/cancellation-requests", version, kChangeBuyer, 40933 },
        { "the staff member does not ask", "POST", "/bookings/cb-6302/cancellation-requests",
            Json { { "expected_version", 1 }, { "reason", "x" } }, kChangeStaff, 40321 },
        { "a reason of spaces", "POST", "/bookings/cb-6302/cancellation-requests",
            Json { { "expected_version", 1 }, { "reason", "   " } }, kChangeBuyer, 40001, "请填写取消原因" },
        { "a stale booking", "POST", "/bookings/cb-6302/cancellation-requests",
            Json { { "expected_version", 9 }, { "reason", "x" } }, kChangeBuyer, 40904 },
        { "not a direct demand", "POST", "/bookings/cb-6311/cancellation-requests",
            Json { { "expected_version", 1 }, { "reason", "x" } }, kChangeBuyer, 40931 },
        { "the buyer does not decide", "POST", "/cancellation-requests/cc-6302/decisions",
            Json { { "expected_version", 1 }, { "decision", "accept" } }, kChangeBuyer, 40322 },
        { "a decided request", "POST", "/cancellation-requests/cc-6301/decisions",
            Json { { "expected_version", 2 }, { "decision", "accept" } }, kChangeStaff, 40934 },
        { "a stranger's decision", "POST", "/cancellation-requests/cc-6302/decisions",
            Json { { "expected_version", 1 }, { "decision", "accept" } }, kChangeStranger, 40401 },
    });
}

// A request replays for the same key; its acceptance ends the service and settles the time served.
TEST_F(CompanionChangeTest, AnAcceptedRequestEndsTheServiceWithItsSettlement)
{
    const Json body { { "expected_version", booking("cb-6302")["version"] }, { "reason", "  下雨了  " } };
    // A named key lets the call be repeated as the same request; otherwise post makes a new key
    // each time.
    const Answer asked = calls.post(QStringLiteral("/bookings/cb-6302/cancellation-requests"), body, kChangeBuyer, QStringLiteral("ask-1"));
    ASSERT_EQ(asked.code(), 0) << asked.body.toStdString();
    EXPECT_EQ(asked.data()["status"], "pending");
    EXPECT_EQ(asked.data()["reason"], "下雨了");
    const Answer again = calls.post(QStringLiteral("/bookings/cb-6302/cancellation-requests"), body, kChangeBuyer, QStringLiteral("ask-1"));
    EXPECT_EQ(again.data()["id"], asked.data()["id"]);
    // Would be 3 if the repeat had stored a request of its own.
    EXPECT_EQ(cancellations("cb-6302").size(), 2u);

    // This version counts the cancellation request, which starts at 1, not the booking.
    const Json decision { { "expected_version", 1 }, { "decision", "accept" } };
    const QString path = QStringLiteral("/cancellation-requests/%1/decisions").arg(json::text(asked.data()["id"].get<std::string>()));
    const Answer accepted = calls.post(path, decision, kChangeStaff);
    ASSERT_EQ(accepted.code(), 0) << accepted.body.toStdString();
    const Json settled = accepted.data();
    EXPECT_EQ(settled["status"], "accepted");
    // About an hour of five agreed, of 600 yuan.
    const qint64 payable = settled["payable_minor"];
    // Bounds instead of a fixed sum, because the time served follows the clock: one hour of five
    // is 60000 / 5 = 12000, which leaves room on both sides.
    EXPECT_GT(payable, 0);
    EXPECT_LT(payable, 20000);
    EXPECT_EQ(payable + settled["refund_minor"].get<qint64>(), 60000);
    // The staff member's share is eight tenths, multiplied before the integer division, which
    // rounds down: 12001 gives 96008 / 10 = 9600.
    EXPECT_EQ(settled["provider_income_minor"], payable * 8 / 10);
    EXPECT_TRUE(settled["service_ended_at"].is_string());
    const Json ended = booking("cb-6302");
    EXPECT_EQ(ended["status"], "CANCELLED");
    EXPECT_EQ(ended["refunded_minor"], settled["refund_minor"]);
    EXPECT_EQ(cancellations("cb-6302", kChangeStaff)[1]["allowed_actions"], Json::array());
}

// Changes in every status; the buyer and the staff member each accept, then the buyer confirms one that costs
// nothing more, and the booking takes its times.
TEST_F(CompanionChangeTest, BothPartiesAcceptAndTheBuyerConfirms)
{
    const Json listed = calls.get(QStringLiteral("/bookings/cb-6311/changes")).data()["items"];
    // A set, so several changes may share a status; the comparison needs each of the six at least
    // once and no other.
    std::set<std::string> statuses;
    for (const Json &item : listed)
        statuses.insert(item["status"].get<std::string>());
    EXPECT_EQ(statuses, (std::set<std::string> { "pending", "ready", "committed", "rejected", "cancelled", "expired" }));
    // A waiting change offers accept and reject to the party whose answer is due: the buyer for
    // ch-6301, the staff member for ch-6307.
    EXPECT_EQ(change("ch-6301")["allowed_actions"], Json::array({ "accept", "reject" }));
    EXPECT_EQ(change("ch-6301", kChangeStaff)["allowed_actions"], Json::array());
    EXPECT_EQ(change("ch-6302")["allowed_actions"], Json::array({ "confirm" }));
    // A change with a price difference offers "pay" where ch-6302 offers "confirm"; confirming it
    // is refused below with 40943.
    EXPECT_EQ(change("ch-6308")["allowed_actions"], Json::array({ "pay" }));
    EXPECT_EQ(change("ch-6308", kChangeStaff)["allowed_actions"], Json::array());
    EXPECT_EQ(change("ch-6307", kChangeStaff)["allowed_actions"], Json::array({ "accept", "reject" }));

    // These refusals must leave ch-6301 at version 2, which the acceptance after them sends.
    calls.expectAnswers({
        { "a stranger's change", "GET", "/changes/ch-6301", nullptr, kChangeStranger, 40401 },
        { "a stale version", "POST", "/changes/ch-6301/decisions", Json { { "expected_version", 1 }, { "decision", "accept" } },
            kChangeBuyer, 40904 },
        { "an answer given already", "POST", "/changes/ch-6301/decisions",
            Json { { "expected_version", 2 }, { "decision", "accept" } }, kChangeStaff, 40941 },
        { "staff do not confirm", "POST", "/changes/ch-6302/confirm", Json { { "expected_version", 3 } }, kChangeStaff, 40323 },
        { "a difference is paid in the phone app", "POST", "/changes/ch-6308/confirm", Json { { "expected_version", 3 } },
            kChangeBuyer, 40943 },
        { "not ready", "POST", "/changes/ch-6301/confirm", Json { { "expected_version", 2 } }, kChangeBuyer, 40942 },
    });

    // The staff member has answered already, so the buyer's acceptance completes the pair and
    // makes the change ready. It also raises the version from 2 to 3, which the confirmation
    // sends.
    const Answer accepted = calls.post(QStringLiteral("/changes/ch-6301/decisions"), Json { { "expected_version", 2 }, { "decision", "accept" } });
    ASSERT_EQ(accepted.code(), 0) << accepted.body.toStdString();
    EXPECT_EQ(accepted.data()["status"], "ready");
    EXPECT_EQ(accepted.data()["allowed_actions"], Json::array({ "confirm" }));
    const Answer confirmed = calls.post(QStringLiteral("/changes/ch-6301/confirm"), Json { { "expected_version", 3 } });
    ASSERT_EQ(confirmed.code(), 0) << confirmed.body.toStdString();
    EXPECT_EQ(confirmed.data()["status"], "committed");
    const Json moved = booking("cb-6311");
    EXPECT_EQ(moved["start_at"], confirmed.data()["start_at"]);
    EXPECT_EQ(moved["end_at"], confirmed.data()["end_at"]);

    // One rejection is enough to close a change for both parties.
    const Answer rejected = calls.post(QStringLiteral("/changes/ch-6307/decisions"),
        Json { { "expected_version", 1 }, { "decision", "reject" } }, kChangeStaff);
    ASSERT_EQ(rejected.code(), 0) << rejected.body.toStdString();
    EXPECT_EQ(rejected.data()["status"], "rejected");
}

} // namespace
