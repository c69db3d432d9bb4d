/*
 * Checks two mappings made from a booking alone: the icon and words that its status gets for a
 * kind of viewer, and the ordered list of blocks on its detail page. Both tests walk a table of
 * cases, and each booking comes from JSON through CompanionBooking::fromJson, so the parsing of
 * the status, role, actions and records is exercised along with the mapping. There is no server
 * and no state shared between cases, so a new case is one more row in a table. The expected texts
 * are written out in full, which means a change of wording has to be made here too.
 */
#include "viewmodels/companion/companion_booking_detail_rows.h"
#include "viewmodels/companion/companion_order_state.h"

#include "api/companion/companion_booking.h"

#include <gtest/gtest.h>

namespace {

// Builds the booking as the server would send it, from a status and a viewer role. The extra
// fields are laid over the three base fields, so a key present in both takes the value from extra.
CompanionBooking orderStateBooking(const char *status, const char *role, Json extra = Json::object())
{
    Json json { { "id", "b1" }, { "status", status }, { "viewer_role", role } };
    // Key by key, with the later value winning: an extra of { "service_type": "city_walk" } leaves
    // id, status and viewer_role alone and adds a fourth key.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = *it;
    return CompanionBooking::fromJson(json);
}

// Each status in the words of each kind of viewer: an empty role is the buyer side; the title of the page goes
// by role for staff and on-site contact.
TEST(CompanionOrderStateTest, TitlesHintsAndPageTitlesFollowStatusAndViewer)
{
    // A status is paired with more than one role where the words differ by viewer. The two last
    // rows hold statuses that match no known one, "PAYMENT_PENDING" and the lower-case "booked":
    // both fall back to the info icon and a neutral text, so the match is exact and
    // case-sensitive.
    const struct {
        const char *status;
        const char *role;
        CompanionOrderIcon icon;
        const char *title;
        // Can differ where the title doesn't: under MATCHING the buyer and the on-site contact
        // share a title, but only the buyer is told to confirm the person themselves.
        const char *hint;
        // Constant for "provider" and for "delegate" whatever the status, while on the buyer side
        // it changes with the status, for example from 待付款订单 to 已完成订单.
        const char *pageTitle;
    } cases[] = {
        { "MATCHING", "buyer", CompanionOrderIcon::search, "正在寻找合适的服务人员", "人员接单后，你可查看资料并确认。", "行程详情" },
        { "MATCHING", "delegate", CompanionOrderIcon::search, "正在寻找合适的服务人员", "人员接单后，由购买人查看资料并确认。", "现场服务详情" },
        { "CANDIDATE_HELD", "", CompanionOrderIcon::personSearch, "已有人员接单，请确认", "确认人员后进入付款，支付结果核验后预约生效。", "确认服务人员" },
        { "CANDIDATE_HELD", "delegate", CompanionOrderIcon::personSearch, "等待购买人确认服务人员", "人员选择和付款由购买人完成。", "现场服务详情" },
        { "CANDIDATE_HELD", "provider", CompanionOrderIcon::personSearch, "已抢占，等待用户确认", "当前尚未形成已付款预约。", "服务订单详情" },
        { "AWAITING_PAYMENT", "buyer", CompanionOrderIcon::wallet, "待付款", "核对费用后完成付款，支付结果以平台核验为准。", "待付款订单" },
        { "AWAITING_PAYMENT", "provider", CompanionOrderIcon::wallet, "等待用户付款", "由购买人完成付款，付款确认前预约尚未生效。", "服务订单详情" },
        { "BOOKED", "provider", CompanionOrderIcon::calendarTick, "已预约 · 待出行", "按约定时间到场，与现场联系人核验开始码后开始服务。", "服务订单详情" },
        { "BOOKED", "buyer", CompanionOrderIcon::calendarTick, "已预约 · 待出行", "出发前请沟通集合位置与服务安排。", "行程详情" },
        { "IN_SERVICE", "provider", CompanionOrderIcon::walking, "服务进行中", "结束服务时请与现场联系人核对，并验证结束确认码。", "服务订单详情" },
        { "IN_SERVICE", "delegate", CompanionOrderIcon::walking, "服务进行中", "请按已确认安排接受服务，改期或加时需双方确认。", "现场服务详情" },
        { "AWAITING_COMPLETION", "buyer", CompanionOrderIcon::taskDone, "待确认完成", "请核对实际服务，确认完成或申请售后。", "行程详情" },
        { "AWAITING_COMPLETION", "delegate", CompanionOrderIcon::taskDone, "等待用户确认完成", "服务已结束，等待购买人核对。结算结果另行确认。", "现场服务详情" },
        { "COMPLETED", "provider", CompanionOrderIcon::checkCircle, "服务已完成", "可在历史服务记录中查看本段记录，收入以实际结算为准。", "服务订单详情" },
        { "COMPLETED", "buyer", CompanionOrderIcon::checkCircle, "服务已完成", "可查看服务记录、评价及售后处理结果。", "已完成订单" },
        { "CANCELLED", "buyer", CompanionOrderIcon::calendarCross, "订单已取消", "本次预约已结束。退款按独立退款记录处理，取消不代表款项已退回。", "已取消订单" },
        { "CANCELLED", "provider", CompanionOrderIcon::calendarCross, "订单已取消", "本次预约已结束，无需继续到场服务。相关申请可查看本人的售后记录。", "服务订单详情" },
        { "CLOSED", "", CompanionOrderIcon::lock, "订单已关闭", "本次预约已关闭。若已发起支付，请继续查看付款核验和退款结果。", "已关闭订单" },
        { "CLOSED", "delegate", CompanionOrderIcon::lock, "订单已关闭", "本次预约已关闭，无需继续到场服务。", "现场服务详情" },
        { "PAYMENT_PENDING", "buyer", CompanionOrderIcon::info, "订单状态待核验", "请刷新状态或联系平台查看，当前信息仅供查询。", "行程详情" },
        { "booked", "buyer", CompanionOrderIcon::info, "订单状态待核验", "请刷新状态或联系平台查看，当前信息仅供查询。", "行程详情" },
    };
    for (const auto &row : cases) {
        // Names the status and role in a failure, since the expectations below share the same
        // lines for each row.
        SCOPED_TRACE(std::string(row.status) + " / " + row.role);
        // The service type is fixed because the BOOKED title depends on it: this one gives 待出行,
        // and the city walk checked after the loop gives 待服务.
        const CompanionBooking booking = orderStateBooking(row.status, row.role, { { "service_type", "shanghai_disney" } });
        const CompanionOrderState state = companionOrderState(booking);
        EXPECT_EQ(state.icon, row.icon);
        EXPECT_EQ(state.title, QString::fromUtf8(row.title));
        EXPECT_EQ(state.hint, QString::fromUtf8(row.hint));
        EXPECT_EQ(companionOrderDetailTitle(booking), QString::fromUtf8(row.pageTitle));
        const QString status = QString::fromLatin1(row.status);
        // Worked out from the status instead of a column in the table, so an unknown status is
        // expected to be open, not terminal, and the role has no say.
        EXPECT_EQ(companionOrderIsTerminal(booking),
            status == QLatin1String("COMPLETED") || status == QLatin1String("CANCELLED") || status == QLatin1String("CLOSED"));
    }
    EXPECT_EQ(companionOrderState(orderStateBooking("BOOKED", "buyer", { { "service_type", "city_walk" } })).title,
        QStringLiteral("已预约 · 待服务"));
    // Centring turns on status and role together. While matching, the buyer side is centred and
    // staff are not; once a candidate is held, it is the other way round.
    EXPECT_TRUE(companionOrderStateCentred(orderStateBooking("MATCHING", "")));
    EXPECT_FALSE(companionOrderStateCentred(orderStateBooking("MATCHING", "provider")));
    EXPECT_TRUE(companionOrderStateCentred(orderStateBooking("CANDIDATE_HELD", "provider")));
    EXPECT_FALSE(companionOrderStateCentred(orderStateBooking("CANDIDATE_HELD", "buyer")));
}

using Row = CompanionBookingRow;

// The page's blocks by status and role: fees above the actions before payment, below them later, none while
// matching or for the on-site contact; the staff profile never for staff; records for the buyer only.
TEST(CompanionOrderStateTest, ThePageRowsFollowStatusRoleAndActions)
{
    // Only the staff profile, for the cases that look at where that block goes: above the summary
    // while the buyer has a candidate to confirm, below it later.
    const Json profile { { "provider_profile", Json { { "display_name", "苏苏" } } } };
    // One entry of each kind of record, so that no block is left out merely for being empty. The
    // buyer and staff cases share it, and their difference is therefore due to the role: 15 rows
    // for the buyer, and 11 for staff, who lose the profile, payments, refunds and replacements.
    const Json records { { "payment_attempts", Json::array({ Json { { "id", "p1" } } }) },
        { "refunds", Json::array({ Json { { "id", "r1" } } }) }, { "disputes", Json::array({ Json { { "id", "d1" } } }) },
        { "events", Json::array({ Json { { "description", "x" } } }) }, { "review", Json { { "id", "v1" }, { "rating", 5 } } },
        { "provider_profile", Json { { "display_name", "苏苏" } } }, { "contact_name", "林小雨" } };
    // Some cases are best read in pairs. "change" and "replacements" in the allowed actions add
    // their blocks for staff on a plain booking, yet add nothing under the "group_tour_v2"
    // workflow, where "messages" brings no meeting block either. A direct demand gives staff a
    // cancellation block, but not the on-site contact.
    const struct {
        const char *what;
        CompanionBooking booking;
        // The full page from top to bottom. Fees and the staff profile each have two values, one
        // for each position, so a block that moves shows up as a different row.
        QList<Row> rows;
    } cases[] = {
        { "matching buyer", orderStateBooking("MATCHING", "buyer"),
            { Row::status, Row::summary, Row::lifecycle, Row::actions, Row::rules, Row::replacements, Row::help } },
        { "held candidate for the buyer", orderStateBooking("CANDIDATE_HELD", "buyer", profile),
            { Row::status, Row::providerAboveSummary, Row::summary, Row::feesAboveActions, Row::lifecycle, Row::actions,
                Row::rules, Row::replacements, Row::help } },
        { "held candidate for staff", orderStateBooking("CANDIDATE_HELD", "provider", profile),
            { Row::status, Row::summary, Row::feesAboveActions, Row::lifecycle, Row::actions, Row::rules, Row::help } },
        { "awaiting payment, on-site contact", orderStateBooking("AWAITING_PAYMENT", "delegate", profile),
            { Row::status, Row::summary, Row::providerBelowSummary, Row::lifecycle, Row::actions, Row::rules, Row::help } },
        { "booked buyer with every record", orderStateBooking("BOOKED", "buyer", records),
            { Row::status, Row::summary, Row::providerBelowSummary, Row::meeting, Row::lifecycle, Row::actions,
                Row::feesBelowActions, Row::rules, Row::disputes, Row::payments, Row::refunds, Row::replacements, Row::review,
                Row::timeline, Row::help } },
        { "booked staff with every record", orderStateBooking("BOOKED", "provider", records),
            { Row::status, Row::summary, Row::meeting, Row::lifecycle, Row::actions, Row::feesBelowActions, Row::rules,
                Row::disputes, Row::review, Row::timeline, Row::help } },
        { "completed, contact without messages", orderStateBooking("COMPLETED", "buyer", { { "contact_phone", "138" } }),
            { Row::status, Row::summary, Row::lifecycle, Row::actions, Row::feesBelowActions, Row::rules, Row::replacements, Row::help } },
        { "direct demand of staff with changes and messages",
            orderStateBooking("IN_SERVICE", "provider",
                { { "source_kind", "direct_demand_v1" }, { "allowed_actions", Json::array({ "messages", "view_changes" }) } }),
            { Row::status, Row::summary, Row::meeting, Row::lifecycle, Row::cancellation, Row::actions, Row::feesBelowActions,
                Row::rules, Row::changes, Row::help } },
        { "direct demand of the on-site contact", orderStateBooking("BOOKED", "delegate", { { "source_kind", "direct_demand_v1" } }),
            { Row::status, Row::summary, Row::lifecycle, Row::actions, Row::rules, Row::help } },
        { "another workflow", orderStateBooking("BOOKED", "buyer",
                                  { { "workflow", "group_tour_v2" }, { "allowed_actions", Json::array({ "messages", "change", "replacements" }) } }),
            { Row::status, Row::summary, Row::lifecycle, Row::actions, Row::feesBelowActions, Row::rules, Row::help } },
        { "staff allowed to see replacements", orderStateBooking("BOOKED", "provider", { { "allowed_actions", Json::array({ "replacements", "change" }) } }),
            { Row::status, Row::summary, Row::lifecycle, Row::actions, Row::feesBelowActions, Row::rules, Row::replacements,
                Row::changes, Row::help } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        // List equality covers order and length, so an extra, missing or swapped block fails the
        // case.
        EXPECT_EQ(companionBookingRows(row.booking), row.rows);
    }
}

} // namespace
