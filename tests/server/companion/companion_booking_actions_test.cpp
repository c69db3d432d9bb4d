/*
 * Exercises the moves a buyer, a staff member and a friend can make on companion bookings, from
 * the candidate decision through start, end and review to disputes, changes, cancellation and
 * delegate grants. The act helper reads a booking's current version as the acting user and posts
 * the move with it, while the tests on stale versions and retries build their bodies by hand.
 * Sample bookings sit at different stages, so a test picks one whose status suits the step.
 */
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kBuyer = 10001;
constexpr qint64 kFriend = 10002;
constexpr qint64 kStaffMember = 10006;
// Not a friend of the buyer.
constexpr qint64 kStranger = 10005;

class CompanionBookingActionsTest : public ::testing::Test {
protected:
    Json booking(const QString &id, qint64 userId = kBuyer) { return calls.get(QStringLiteral("/bookings/") + id, userId).data(); }
    // Posts a move to a booking's sub-path. Unless the body brings its own expected_version, the
    // version is read afresh as the same user just before the post, so moves can follow each other
    // without the test tracking versions. That read needs a user who may see the booking.
    Answer act(const QString &id, const QString &subPath, Json body, qint64 userId = kBuyer, const QString &key = {})
    {
        if (!body.contains("expected_version"))
            body["expected_version"] = booking(id, userId)["version"];
        return calls.post(QStringLiteral("/bookings/") + id + u'/' + subPath, body, userId, key);
    }

    PlatformHarness harness;
    CompanionCalls calls { harness };
};

// What each viewer may do follows the status and the viewer's role.
TEST_F(CompanionBookingActionsTest, EachViewerReadsTheActionsOfItsRoleAndTheStatus)
{
    // A flat list of strings becomes a JSON array, and arrays compare entry by entry, so the order
    // of the actions is checked too. Rows sharing an id show the role at work: on cb-6204 the
    // buyer fetches the start code and the staff member does the start.
    const struct {
        const char *id;
        qint64 viewer;
        Json actions;
    } cases[] = {
        { "cb-6201", kBuyer, { "accept", "reject", "cancel" } },
        { "cb-6201", kStaffMember, { "withdraw_claim" } },
        { "cb-6202", kBuyer, { "pay", "cancel", "delegate" } },
        { "cb-6203", kBuyer, { "confirm_zero_payment", "cancel", "delegate" } },
        { "cb-6204", kBuyer, { "start_code", "cancel", "change", "delegate", "messages" } },
        { "cb-6204", kStaffMember, { "start", "messages" } },
        { "cb-6205", kBuyer, { "start_code", "cancel", "change", "revoke_delegate", "messages" } },
        { "cb-6205", kFriend, { "start_code" } },
        { "cb-6206", kBuyer, { "end_code", "change", "messages" } },
        { "cb-6206", kStaffMember, { "end", "messages" } },
        { "cb-6207", kBuyer, { "confirm_complete", "messages", "dispute" } },
        { "cb-6208", kBuyer, { "review", "dispute" } },
        { "cb-6211", kBuyer, { "revise", "requote", "cancel" } },
        { "cb-6212", kBuyer, { "start_code", "cancel", "change", "delegate", "messages" } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.id) + " as " + std::to_string(row.viewer));
        EXPECT_EQ(booking(QString::fromLatin1(row.id), row.viewer)["allowed_actions"], row.actions);
    }
    EXPECT_EQ(booking(QStringLiteral("cb-6205"), kFriend)["viewer_role"], "delegate");
    // A pending grant does not open the booking to the friend.
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cb-6209"), kFriend).status, 404);
}

// The road of a booking from the candidate to the review, each step moving the version.
TEST_F(CompanionBookingActionsTest, ABookingMovesFromTheCandidateToTheReview)
{
    // Several sample bookings share the road: this one stops at AWAITING_PAYMENT, and the
    // zero-payment step is taken on cb-6203, which already waits for it.
    ASSERT_EQ(act("cb-6201", "candidate-decisions", { { "decision", "accept" } }).data()["status"], "AWAITING_PAYMENT");

    ASSERT_EQ(act("cb-6203", "confirm-zero-payment", Json::object()).data()["status"], "BOOKED");

    // The staff member starts against the buyer's fresh code; the code is used once.
    const Answer code = act("cb-6204", "confirmation-code", { { "action", "start" } });
    ASSERT_EQ(code.code(), 0) << code.body.toStdString();
    const Json start { { "action", "start" }, { "code", code.data()["code"] } };
    // The wrong code goes first, which shows that a failed try neither starts the booking nor
    // spends the real code: the next call still succeeds with it.
    const Answer wrong = act("cb-6204", "fulfillment-events", { { "action", "start" }, { "code", "000000" } }, kStaffMember);
    EXPECT_EQ(wrong.code(), 42231);
    const Answer started = act("cb-6204", "fulfillment-events", start, kStaffMember);
    ASSERT_EQ(started.code(), 0) << started.body.toStdString();
    EXPECT_EQ(started.data()["status"], "IN_SERVICE");
    EXPECT_EQ(started.data()["allowed_actions"], Json::array({ "end", "messages" }));

    // The end step sends a fixed code without asking for one first, so it depends on the sample
    // data of cb-6206.
    const Answer ended = act("cb-6206", "fulfillment-events", { { "action", "end" }, { "code", "135790" } }, kStaffMember);
    ASSERT_EQ(ended.data()["status"], "AWAITING_COMPLETION");
    // From here one booking runs through completion and review; act reads the new version before
    // each step.
    const Answer completed = act("cb-6206", "fulfillment-events", { { "action", "confirm_complete" } });
    ASSERT_EQ(completed.data()["status"], "COMPLETED");
    const Answer reviewed = act("cb-6206", "reviews", { { "rating", 5 }, { "content", "讲解很细致" } });
    ASSERT_EQ(reviewed.code(), 0) << reviewed.body.toStdString();
    EXPECT_EQ(reviewed.data()["review"]["rating"], 5);
    EXPECT_EQ(reviewed.data()["review"]["id"], "rv-cb-6206");
    EXPECT_EQ(reviewed.data()["allowed_actions"], Json::array({ "dispute" }));

    const Answer disputed = act("cb-6207", "disputes", { { "reason", "实际服务时长不足" } });
    EXPECT_EQ(disputed.data()["disputes"][0]["status"], "open");
    // While the dispute is open the buyer is not offered another, yet confirming and messages
    // remain.
    EXPECT_EQ(disputed.data()["allowed_actions"], Json::array({ "confirm_complete", "messages" }));

    const Answer cancelled = act("cb-6202", "cancel", { { "reason", "行程有变" } });
    EXPECT_EQ(cancelled.data()["status"], "CANCELLED");
    EXPECT_EQ(cancelled.data()["cancellation_reason"], "行程有变");
    EXPECT_EQ(cancelled.data()["allowed_actions"], Json::array());

    const Answer changed = act("cb-6210", "changes",
        { { "start_at", "2030-01-02T01:00:00.000Z" }, { "duration_minutes", 240 }, { "reason", "改到周末" } });
    EXPECT_EQ(changed.data()["pending_change"]["duration_minutes"], 240);
}

// Moves of the wrong viewer, status or version are refused and change nothing.
TEST_F(CompanionBookingActionsTest, MovesOutsideTheRulesAreRefused)
{
    // Full copy for the comparison at the end, which would notice a change in any field.
    const Json held = booking(QStringLiteral("cb-6201"));
    const Json stale { { "expected_version", held["version"].get<qint64>() - 1 }, { "decision", "accept" } };
    // Apart from the stale row, the versions sent are current, so the code names the rule broken:
    // 40995 for the wrong role or status, 40401 for a booking the user may not see, 40001 for bad
    // input. They are read while the table is built, which works because refusals leave them as
    // they were.
    const std::vector<CompanionCase> cases = {
        { "stale version", "POST", "/bookings/cb-6201/candidate-decisions", stale, kBuyer, 40904 },
        { "the staff member decides the candidate", "POST", "/bookings/cb-6201/candidate-decisions",
            { { "expected_version", held["version"] }, { "decision", "accept" } }, kStaffMember, 40995 },
        { "someone else's booking", "POST", "/bookings/cb-6201/cancel",
            { { "expected_version", held["version"] }, { "reason", "x" } }, kStranger, 40401 },
        { "a cancel without reason", "POST", "/bookings/cb-6201/cancel", { { "expected_version", held["version"] } }, kBuyer, 40001 },
        { "a paid booking is no zero payment", "POST", "/bookings/cb-6202/confirm-zero-payment",
            { { "expected_version", booking(QStringLiteral("cb-6202"))["version"] } }, kBuyer, 40995 },
        { "the buyer cannot start", "POST", "/bookings/cb-6204/fulfillment-events",
            { { "expected_version", booking(QStringLiteral("cb-6204"))["version"] }, { "action", "start" }, { "code", "246810" } },
            kBuyer, 40995 },
        { "a rating past five", "POST", "/bookings/cb-6208/reviews",
            { { "expected_version", booking(QStringLiteral("cb-6208"))["version"] }, { "rating", 9 }, { "content", "好" } }, kBuyer,
            40001 },
    };
    calls.expectAnswers(cases);
    EXPECT_EQ(booking(QStringLiteral("cb-6201")), held);
}

// The buyer invites a friend; the friend accepts on the grants list and then reads the booking as its on-site
// contact; the buyer may take it back.
TEST_F(CompanionBookingActionsTest, AFriendInvitedAsOnSiteContactAcceptsAndIsRevoked)
{
    // The refusal leaves no grant behind, or the invitation on the next line would fail with 40997
    // as the third one does.
    const Answer stranger = act("cb-6204", "delegate-grants", { { "target_user_id", "10007" } });
    EXPECT_EQ(stranger.code(), 40996);
    const Answer invited = act("cb-6204", "delegate-grants", { { "target_user_id", "10002" } });
    ASSERT_EQ(invited.code(), 0) << invited.body.toStdString();
    const QString grantId = json::text(invited.data()["delegate_grant_id"]);
    // Index 3 held delegate before; the pending grant swaps it for revoke_delegate in the same
    // place.
    EXPECT_EQ(invited.data()["allowed_actions"][3], "revoke_delegate");
    EXPECT_EQ(act("cb-6204", "delegate-grants", { { "target_user_id", "10004" } }).code(), 40997);

    const Json grants = calls.get(QStringLiteral("/delegate-grants"), kFriend).data()["items"];
    // Stays null when no grant matches, which the assertion after the loop catches before its
    // fields are read.
    Json mine;
    for (const Json &grant : grants) {
        if (json::text(grant["id"]) == grantId)
            mine = grant;
    }
    ASSERT_TRUE(mine.is_object());
    EXPECT_EQ(mine["status"], "pending");
    EXPECT_EQ(mine["buyer_name"], "林小雨");
    // Every state of the sample grants shows.
    std::set<std::string> statuses;
    for (const Json &grant : grants)
        statuses.insert(grant["status"].get<std::string>());
    EXPECT_EQ(statuses, (std::set<std::string> { "pending", "accepted", "expired" }));

    const QString decisions = QStringLiteral("/delegate-grants/") + grantId + QStringLiteral("/decisions");
    // The buyer sends the same version and decision as the friend does next, so the 40401 rests on
    // the account alone, and the failed try leaves the grant pending.
    EXPECT_EQ(calls.post(decisions, { { "expected_version", mine["version"] }, { "decision", "accept" } }, kBuyer).code(), 40401);
    const Answer accepted = calls.post(decisions, { { "expected_version", mine["version"] }, { "decision", "accept" } }, kFriend);
    ASSERT_EQ(accepted.code(), 0) << accepted.body.toStdString();
    EXPECT_EQ(booking(QStringLiteral("cb-6204"), kFriend)["viewer_role"], "delegate");
    // The version is the one returned by the acceptance, so 40998 means the grant is already
    // decided and not that the version is stale.
    EXPECT_EQ(calls.post(decisions, { { "expected_version", accepted.data()["version"] }, { "decision", "reject" } }, kFriend).code(),
        40998);

    // The grant has a version apart from the booking's own. The buyer finds it in
    // delegate_grant_version and reads the booking again first, since the acceptance came after
    // the last read.
    const Json current = booking(QStringLiteral("cb-6204"));
    const Answer revoked = calls.post(QStringLiteral("/delegate-grants/") + grantId + QStringLiteral("/revoke"),
        { { "expected_version", current["delegate_grant_version"] } });
    ASSERT_EQ(revoked.code(), 0) << revoked.body.toStdString();
    EXPECT_EQ(calls.get(QStringLiteral("/bookings/cb-6204"), kFriend).status, 404);
    EXPECT_TRUE(booking(QStringLiteral("cb-6204"))["delegate_grant_id"].is_null());
}

// A retried write under the same key replays the first answer; the same key with another body is refused.
TEST_F(CompanionBookingActionsTest, ARetryUnderTheSameKeyReplaysTheFirstAnswer)
{
    // The version is read once and kept in the body, and the posts bypass act. After the first
    // cancel act would read the new version, so the second body would differ and the shared key
    // would be refused with 42209.
    const Json body { { "expected_version", booking(QStringLiteral("cb-6202"))["version"] }, { "reason", "行程有变" } };
    const Answer first = calls.post(QStringLiteral("/bookings/cb-6202/cancel"), body, kBuyer, QStringLiteral("cancel-1"));
    const Answer again = calls.post(QStringLiteral("/bookings/cb-6202/cancel"), body, kBuyer, QStringLiteral("cancel-1"));
    EXPECT_EQ(again.code(), 0);
    EXPECT_EQ(again.data()["version"], first.data()["version"]);
    Json other = body;
    other["reason"] = "改主意了";
    // The booking is already cancelled by now, yet the answer is about the reused key: that check
    // comes before the booking's version and status.
    EXPECT_EQ(calls.post(QStringLiteral("/bookings/cb-6202/cancel"), other, kBuyer, QStringLiteral("cancel-1")).code(), 42209);
}

} // namespace
