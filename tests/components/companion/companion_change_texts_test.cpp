/*
 * Checks the texts and decisions derived from a booking change: the buyer's cost label, the status
 * name and its explanation, the staff pay line, and which decisions are offered and lead to
 * payment. Two builders turn short JSON into a change and a booking, so parsing by fromJson comes
 * before each function under test. Amounts are in minor units, so 1050 reads ¥10.50.
 */
#include "components/companion/companion_change_texts.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "viewmodels/companion/companion_change_detail_state.h"

#include <gtest/gtest.h>

namespace {

// The default of an empty action array stands for a change that allows nothing; cases that need an
// action pass it in.
CompanionChange textsChange(const char *status, qint64 difference, Json actions = Json::array())
{
    // Each element is a pair that starts with a string, which is what makes the library build an
    // object here and not an array.
    return CompanionChange::fromJson(Json { { "id", "c1" }, { "status", status }, { "difference_minor", difference },
        { "allowed_actions", std::move(actions) } });
}

// The defaults are the one combination that gets all four decisions, a buyer on the scheduled
// workflow, so a test names only what it varies.
CompanionBooking textsBooking(const char *role = "buyer", const char *workflow = "scheduled_service_v1")
{
    return CompanionBooking::fromJson(Json { { "id", "b1" }, { "viewer_role", role }, { "workflow", workflow } });
}

// The first rule that matches names the buyer's line on the price difference.
TEST(CompanionChangeTextsTest, TheCostLabelFollowsTheFirstRuleThatMatches)
{
    const Json pay = Json::array({ "pay" });
    // A zero difference wins even where paying is allowed. When the words already say less or
    // more, the amount has no sign (-1050 gives 已减少 ¥10.50); the fallback for an unknown status
    // shows it (-¥50.00). A ready change of 4000 asks for payment only with the pay action on the
    // scheduled workflow; lacking either, it reads as a proposed increase.
    const struct {
        const char *status;
        qint64 difference;
        Json actions;
        const char *workflow;
        const char16_t *label;
    } cases[] = {
        { "ready", 0, pay, "scheduled_service_v1", u"本次费用无变化" },
        { "committed", -1050, Json::array(), "scheduled_service_v1", u"本次费用已减少 ¥10.50" },
        { "committed", 3000, Json::array(), "scheduled_service_v1", u"本次费用已增加 ¥30.00" },
        { "rejected", -2000, Json::array(), "scheduled_service_v1", u"原拟减少费用 ¥20.00" },
        { "expired", 1500, Json::array(), "scheduled_service_v1", u"原拟增加费用 ¥15.00" },
        { "cancelled", 1000, Json::array(), "scheduled_service_v1", u"原拟增加费用 ¥10.00" },
        { "ready", 4000, pay, "scheduled_service_v1", u"需要补付 ¥40.00" },
        { "ready", 4000, Json::array(), "scheduled_service_v1", u"拟增加费用 ¥40.00" },
        { "ready", 4000, pay, "legacy_v0", u"拟增加费用 ¥40.00" },
        { "pending", -5000, pay, "scheduled_service_v1", u"预计退差 ¥50.00" },
        { "odd", -5000, Json::array(), "scheduled_service_v1", u"本次费用变化 -¥50.00" },
        { "odd", 5000, Json::array(), "scheduled_service_v1", u"本次费用变化 +¥50.00" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(std::string(row.status) + " " + std::to_string(row.difference));
        EXPECT_EQ(companionChangeCostLabel(textsChange(row.status, row.difference, row.actions), textsBooking("buyer", row.workflow)),
            QString::fromUtf16(row.label));
    }
}

// Status matching is case-sensitive: "READY" gets the text for an unknown status, not that of
// "ready".
TEST(CompanionChangeTextsTest, StatusesExplanationsAndTheStaffPay)
{
    EXPECT_EQ(companionChangeStatus(QStringLiteral("ready")), QStringLiteral("待购买人确认生效"));
    EXPECT_EQ(companionChangeStatus(QStringLiteral("READY")), QStringLiteral("变更状态待核验"));
    EXPECT_EQ(companionChangeExplanation(textsChange("cancelled", 0)),
        QStringLiteral("该变更未生效，所示为申请时的费用调整。若曾发起付款，请核对付款及退款记录。"));
    EXPECT_EQ(companionChangeExplanation(textsChange("odd", 0)), QStringLiteral("当前变更状态尚未核验，请刷新状态或联系平台。"));

    CompanionChange change = textsChange("pending", 0);
    // The staff line is optional. An unset delta gives no line, while a delta of zero still gives
    // one, with a plus sign.
    EXPECT_FALSE(companionChangeStaffPayLine(change));
    change.providerDeltaMinor = -5000;
    EXPECT_EQ(companionChangeStaffPayLine(change), QStringLiteral("本段约定报酬变化 -¥50.00"));
    change.providerDeltaMinor = 0;
    EXPECT_EQ(companionChangeStaffPayLine(change), QStringLiteral("本段约定报酬变化 +¥0.00"));

    // Without a length of its own, the length runs from the start to the end.
    const CompanionChange timed = CompanionChange::fromJson(
        Json { { "id", "c2" }, { "start_at", "2027-03-05T02:00:00Z" }, { "end_at", "2027-03-05T04:30:00Z" } });
    // 02:00 to 04:30 is two and a half hours, so 150 minutes.
    EXPECT_EQ(timed.durationMinutes, 150);
}

// The decisions in their fixed order, what the change allows, on the scheduled workflow only; staff never confirm or
// pay. A confirm of a change that costs more is paid, like paying.
TEST(CompanionChangeTextsTest, TheDecisionsOffered)
{
    // Listed in a different order from the expected result, so the order checked below cannot come
    // from the input.
    const Json every = Json::array({ "pay", "confirm", "reject", "accept" });
    // Joining the keys lets one comparison check membership, order and count; no decisions gives
    // an empty string.
    const auto keys = [](const QList<CompanionChangeDecision> &decisions) {
        QStringList shown;
        for (const CompanionChangeDecision &decision : decisions)
            shown.append(decision.key);
        return shown.join(u',');
    };
    EXPECT_EQ(keys(companionChangeDecisions(textsChange("ready", 1, every), textsBooking("buyer"))),
        QStringLiteral("accept,reject,confirm,pay"));
    EXPECT_EQ(keys(companionChangeDecisions(textsChange("ready", 1, every), textsBooking("provider"))), QStringLiteral("accept,reject"));
    EXPECT_EQ(keys(companionChangeDecisions(textsChange("ready", 1, every), textsBooking("buyer", "legacy_v0"))), QString());
    // value(0) returns a default decision for an empty list, so a missing entry fails the
    // comparison instead of reading out of bounds.
    EXPECT_EQ(companionChangeDecisions(textsChange("ready", 1, Json::array({ "confirm" })), textsBooking()).value(0).label,
        QStringLiteral("确认变更生效"));

    // These changes allow no actions, so the answer depends on the key and the difference alone.
    // For confirm the border lies between 0 and 1.
    EXPECT_TRUE(companionChangeDecisionPays(textsChange("ready", 1), QStringLiteral("pay")));
    EXPECT_TRUE(companionChangeDecisionPays(textsChange("ready", 1), QStringLiteral("confirm")));
    EXPECT_FALSE(companionChangeDecisionPays(textsChange("ready", 0), QStringLiteral("confirm")));
    EXPECT_FALSE(companionChangeDecisionPays(textsChange("ready", -1), QStringLiteral("confirm")));
    EXPECT_FALSE(companionChangeDecisionPays(textsChange("ready", 1), QStringLiteral("accept")));
}

} // namespace
