/*
 * Builds bookings, disputes, staff profiles and payment records from small JSON objects through
 * their own fromJson, then checks the Chinese text the booking page's pieces make of them. The
 * lifecycle and fee checks compare plain values returned by of(), so they need no widget. The
 * profile and summary checks build a real section, read its labels and delete it. Times go in as
 * UTC and are expected eight hours later, and amounts go in as hundredths of a yuan. The lifecycle
 * cases share one fixed current time, so whether a hold has run out never depends on the machine's
 * clock.
 */
#include "components/companion/companion_booking_sections.h"
#include "components/companion/companion_booking_sections_panels.h"
#include "components/companion/companion_order_state_lines.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_page.h"
#include "components/companion/companion_blocks.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

// 2026-03-01T02:00:00Z, 10:00 in Beijing.
const Instant kSectionsNow = Instant::fromMicros(1'772'330'400'000'000);

// The smallest booking these tests need, parsed the same way as a server answer. A key left out of
// extra is missing from the JSON altogether, which several cases rely on, since a missing amount
// and a zero amount give different rows.
CompanionBooking sectionsBooking(const char *status, const char *role, Json extra = Json::object())
{
    Json json { { "id", "b1" }, { "status", status }, { "viewer_role", role } };
    // Extra is merged last, so a key it shares with the three defaults replaces the default.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        json[it.key()] = *it;
    return CompanionBooking::fromJson(json);
}

// Takes ownership: the widget is deleted before returning, so a caller must finish with the
// section and its labels first. Labels with no text are left out of the list.
QStringList sectionsTexts(QWidget *widget)
{
    QStringList texts;
    for (QLabel *label : widget->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            texts << label->text();
    // The sections are built without a parent, so nothing else would free them. The strings were
    // copied out above and outlive the labels.
    delete widget;
    return texts;
}

// The progress panel's heading, strip and dated facts by status and viewer, in Beijing time whatever the zone.
TEST(CompanionOrderLifecycleTest, HeadingStripAndLinesFollowTheBooking)
{
    // Both deadlines are still ahead of the fixed time: the hold ends 25 minutes later, at 10:25
    // in Beijing, and the quote two hours later, at 12:00. The buyer case expects both lines and
    // the staff case only the hold, from the same JSON.
    const Json held { { "hold_expires_at", "2026-03-01T02:25:00Z" }, { "quote_expires_at", "2026-03-01T04:00:00Z" } };
    const struct {
        const char *what;
        CompanionBooking booking;
        const char *heading;
        // The position on the progress strip, counted from zero: 0 while matching, 1 while held or
        // awaiting payment, 2 in service. An unknown status gives -1, a strip with no current
        // step, whereas nullopt goes with the bookings under the result heading.
        std::optional<int> step;
        // Compared as a whole list, so a line too many, a line missing or a changed order fails
        // the row.
        QStringList lines;
    } cases[] = {
        { "matching buyer with a quote", sectionsBooking("MATCHING", "buyer", { { "quote_expires_at", "2026-03-01T04:00:00Z" } }),
            "预约进度", 0, { QStringLiteral("报价有效至 2026-03-01 12:00（北京时间）") } },
        { "held for the buyer", sectionsBooking("CANDIDATE_HELD", "buyer", held), "预约进度", 1,
            { QStringLiteral("报价有效至 2026-03-01 12:00（北京时间）"), QStringLiteral("人员保留至 2026-03-01 10:25（北京时间）") } },
        { "held for staff: no quote line", sectionsBooking("CANDIDATE_HELD", "provider", held), "预约进度", 1,
            { QStringLiteral("人员保留至 2026-03-01 10:25（北京时间）") } },
        { "hold past though not flagged", sectionsBooking("AWAITING_PAYMENT", "buyer", { { "hold_expires_at", "2026-03-01T01:59:00Z" } }),
            "预约进度", 1, { QStringLiteral("人员保留时间已到，请刷新订单状态") } },
        { "hold flagged expired", sectionsBooking("CANDIDATE_HELD", "buyer", { { "hold_expires_at", "2026-03-01T03:00:00Z" }, { "hold_expired", true } }),
            "预约进度", 1, { QStringLiteral("人员保留时间已到，请刷新订单状态") } },
        { "expired quote that may be requoted",
            sectionsBooking("MATCHING", "buyer", { { "quote_expired", true }, { "allowed_actions", Json::array({ "requote" }) } }),
            "预约进度", 0, { QStringLiteral("原报价已过期。请重新核算并确认当前费用，确认后将重新匹配服务人员。") } },
        { "in service", sectionsBooking("IN_SERVICE", "buyer", { { "service_started_at", "2026-03-01T01:00:00Z" } }), "履约进度", 2,
            { QStringLiteral("实际开始 2026-03-01 09:00（北京时间）") } },
        { "unknown status", sectionsBooking("PAYMENT_PENDING", "buyer"), "履约进度", -1, {} },
        { "cancelled, never started, for staff", sectionsBooking("CANCELLED", "provider", { { "cancellation_reason", "改期" } }),
            "订单结果", std::nullopt, { QStringLiteral("订单状态：订单已取消") } },
        { "cancelled with a reason, for the buyer", sectionsBooking("CANCELLED", "buyer", { { "cancellation_reason", "改期" } }),
            "订单结果", std::nullopt, { QStringLiteral("取消原因：改期") } },
        { "cancelled with a reason, empty role", sectionsBooking("CANCELLED", "", { { "cancellation_reason", "改期" } }),
            "订单结果", std::nullopt, { QStringLiteral("订单状态：订单已取消") } },
        { "closed with a reason", sectionsBooking("CLOSED", "buyer", { { "status_reason", "支付超时" } }), "订单结果", std::nullopt,
            { QStringLiteral("支付超时") } },
        { "completed", sectionsBooking("COMPLETED", "buyer",
                           { { "service_started_at", "2026-02-01T01:00:00Z" }, { "service_ended_at", "2026-02-01T04:00:00Z" },
                               { "completed_at", "2026-02-01T16:30:00Z" } }),
            "订单结果", std::nullopt,
            { QStringLiteral("实际开始 2026-02-01 09:00（北京时间）"), QStringLiteral("实际结束 2026-02-01 12:00（北京时间）"),
                QStringLiteral("完成时间 2026-02-02 00:30（北京时间）") } },
    };
    // Two rows pin down when a hold counts as over. One ends at 01:59Z, a minute before the fixed
    // time, with no flag set; the other ends at 03:00Z, an hour ahead, but carries hold_expired.
    // Either sign alone is enough to replace the deadline with the request to refresh.
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionOrderLifecycleLines lines = CompanionOrderLifecycleLines::of(row.booking, kSectionsNow);
        EXPECT_EQ(lines.heading, QString::fromUtf8(row.heading));
        EXPECT_EQ(lines.step, row.step);
        EXPECT_EQ(lines.lines, row.lines);
        // No row carries a dispute or a workflow, so neither the dispute flag nor the unsupported
        // notice may appear by itself. The booking after the loop sets both.
        EXPECT_FALSE(lines.openDispute);
        EXPECT_TRUE(lines.unsupported.isEmpty());
    }
    // One booking checks two independent results: the review_pending dispute counts as open, and
    // the group_tour_v2 workflow brings the notice that this order's actions are not supported.
    const CompanionOrderLifecycleLines other = CompanionOrderLifecycleLines::of(
        sectionsBooking("BOOKED", "buyer", { { "workflow", "group_tour_v2" }, { "disputes", Json::array({ Json { { "id", "d" }, { "status", "review_pending" } } }) } }),
        kSectionsNow);
    EXPECT_TRUE(other.openDispute);
    EXPECT_EQ(other.unsupported, QStringLiteral("当前版本暂不支持此类订单的操作，可保留查看记录或联系平台。"));
}

// Staff read the agreed pay only; everyone else the costs, with the discount, paid, refunded and pending rows
// only when they apply.
TEST(CompanionBookingFeesTest, RowsFollowTheAmountsStatusAndViewer)
{
    using Cost = CompanionBookingCost;
    // The paid row depends on both status and presence. A held booking with paid_minor 0 has none,
    // a booked one with 0 shows it as zero, and a booked one without the key leaves it out. A
    // cancelled booking also names its total differently, as the agreed amount and no longer the
    // amount due.
    const struct {
        const char *what;
        CompanionBooking booking;
        // Each row is a label, an amount and two flags: the first is set on the discount row, the
        // second on the total. The discount is derived, not sent: 1000 total less 800 payable
        // gives 200, and equal amounts give no discount row.
        QList<Cost> rows;
    } cases[] = {
        { "held, discounted, nothing paid", sectionsBooking("CANDIDATE_HELD", "buyer", { { "total_minor", 1000 }, { "payable_minor", 800 }, { "paid_minor", 0 } }),
            { { QStringLiteral("服务费用"), 1000 }, { QStringLiteral("优惠抵扣"), 200, true }, { QStringLiteral("订单应付合计"), 800, false, true } } },
        { "booked with zero paid", sectionsBooking("BOOKED", "buyer", { { "total_minor", 800 }, { "payable_minor", 800 }, { "paid_minor", 0 } }),
            { { QStringLiteral("服务费用"), 800 }, { QStringLiteral("订单应付合计"), 800, false, true }, { QStringLiteral("累计支付"), 0 } } },
        { "booked without paid", sectionsBooking("BOOKED", "delegate", { { "total_minor", 800 }, { "payable_minor", 800 } }),
            { { QStringLiteral("服务费用"), 800 }, { QStringLiteral("订单应付合计"), 800, false, true } } },
        { "cancelled with refunds",
            sectionsBooking("CANCELLED", "", { { "total_minor", 800 }, { "payable_minor", 800 }, { "paid_minor", 800 }, { "refunded_minor", 300 },
                                                 { "pending_refund_minor", 500 } }),
            { { QStringLiteral("服务费用"), 800 }, { QStringLiteral("订单约定金额"), 800, false, true }, { QStringLiteral("累计支付"), 800 },
                { QStringLiteral("已退金额"), 300 }, { QStringLiteral("退款处理中"), 500 } } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionBookingFees fees = CompanionBookingFees::of(row.booking);
        // Compares label, amount and flags in order. These viewers are the buyer, a delegate and
        // an empty role, and none of them may be given the staff pay text.
        EXPECT_EQ(fees.rows, row.rows);
        EXPECT_TRUE(fees.providerIncome.isEmpty());
    }
    // The amount is held as a positive 200; the discount flag is what puts the minus sign in front
    // when it becomes text.
    EXPECT_EQ((Cost { QStringLiteral("优惠抵扣"), 200, true }).amountText(), QStringLiteral("-¥2.00"));
    // The booking does carry a total of 1000, so the empty rows below come from the provider role
    // and not from missing data. The pay of 28640 reads as ¥286.40.
    const CompanionBookingFees staff = CompanionBookingFees::of(
        sectionsBooking("AWAITING_PAYMENT", "provider", { { "total_minor", 1000 }, { "provider_income_minor", 28640 } }));
    EXPECT_EQ(staff.providerIncome, QStringLiteral("约定服务报酬 ¥286.40"));
    EXPECT_TRUE(staff.rows.isEmpty());
}

// A dispute's lines; the refund line only in the buyer's view of a resolved dispute with a refund.
TEST(CompanionBookingSectionsTest, DisputeLinesAndTheRefundLine)
{
    // Each dispute has the same id and reason, so those lines are expected in every full list;
    // extra adds or replaces the rest.
    const auto dispute = [](const char *status, Json extra) {
        Json json { { "id", "d1" }, { "status", status }, { "reason", "迟到" } };
        for (auto it = extra.begin(); it != extra.end(); ++it)
            json[it.key()] = *it;
        return CompanionDispute::fromJson(json);
    };
    // A refund of 0 is a decision in its own right and has its own sentence, unlike a refund_minor
    // that is absent.
    const CompanionDispute none = dispute("resolved", { { "refund_minor", 0 }, { "resolution_text", "已协调" } });
    EXPECT_EQ(companionDisputeLines(none, true),
        (QStringList { QStringLiteral("售后编号 d1"), QStringLiteral("已处理"), QStringLiteral("迟到"), QStringLiteral("已协调"),
            QStringLiteral("本次裁定未安排退款。") }));
    // The same dispute seen by someone other than the buyer loses just the refund line, going from
    // five lines to four.
    EXPECT_EQ(companionDisputeLines(none, false).size(), 4);
    EXPECT_EQ(companionDisputeLines(dispute("resolved", { { "refund_minor", 1500 } }), true).last(),
        QStringLiteral("裁定退款 ¥15.00，到账情况请查看退款进度。"));
    // With no refund_minor the last line must not announce an amount. The prefix picks out that
    // sentence, which begins with 裁定, while the one for a zero refund begins with 本次.
    EXPECT_FALSE(companionDisputeLines(dispute("resolved", Json::object()), true).last().startsWith(QStringLiteral("裁定")));
    // The update time of 16:00Z falls on the next day in Beijing, 2026-03-02 00:00, so a
    // conversion that moved the hour but not the date would fail here.
    const QStringList open = companionDisputeLines(
        dispute("open", { { "created_at", "2026-03-01T02:00:00Z" }, { "updated_at", "2026-03-01T16:00:00Z" } }), true);
    // The order matters: the application time comes before the notice that the platform is
    // checking, and the update time closes the list.
    EXPECT_EQ(open, (QStringList { QStringLiteral("售后编号 d1"), QStringLiteral("平台处理中"), QStringLiteral("迟到"),
                        QStringLiteral("申请时间 2026-03-01 10:00（北京时间）"),
                        QStringLiteral("平台正在核实，请保留服务沟通和履约材料，处理结果将在此更新。"),
                        QStringLiteral("更新时间 2026-03-02 00:00（北京时间）") }));
}

// The staff profile's rating and qualification lines; the name falls back to "服务人员"; markup shows as text.
TEST(CompanionBookingSectionsTest, ProfileLinesAndPlainTexts)
{
    const auto profile = [](Json json) { return CompanionProviderSummary::fromJson(json); };
    // The average arrives as the string "4.75" and is shown with one decimal, rounded up to 4.8.
    EXPECT_EQ(companionProviderRatingLine(profile({ { "review_count", 12 }, { "rating_average", "4.75" } })), QStringLiteral("4.8 / 5 · 12 条评价"));
    EXPECT_EQ(companionProviderRatingLine(profile({ { "review_count", 0 } })), QStringLiteral("暂无历史服务评价"));
    // A rating line needs both numbers. Five reviews without an average, or an average without a
    // count, gives an empty line, while a count of 0 is a known fact and says there are no reviews
    // yet.
    EXPECT_TRUE(companionProviderRatingLine(profile({ { "review_count", 5 } })).isEmpty());
    EXPECT_TRUE(companionProviderRatingLine(profile({ { "rating_average", 4.5 } })).isEmpty());
    // A permanent qualification wins even though an end date is present as well.
    EXPECT_EQ(companionProviderQualificationLine(profile({ { "qualification_mode", "permanent" }, { "valid_until", "2026-03-01T02:00:00Z" } })),
        QStringLiteral("接单资格长期有效"));
    EXPECT_EQ(companionProviderQualificationLine(profile({ { "valid_until", "2026-03-01T17:00:00Z" } })),
        QStringLiteral("资格有效至 2026-03-02 01:00（北京时间）"));

    // The empty display_name is what triggers the fallback name, and the introduction carries
    // markup that must come through unchanged.
    const QStringList texts = sectionsTexts(companionProviderSection(std::nullopt,
        profile({ { "display_name", "" }, { "introduction", "<b>资深</b>讲解" }, { "languages", Json::array({ "普通话", "英语" }) },
            { "recent_reviews", Json::array({ Json { { "id", "v" }, { "rating", 5 }, { "content", "好" } } }) } })));
    EXPECT_TRUE(texts.contains(QStringLiteral("服务人员")));
    EXPECT_TRUE(texts.contains(QStringLiteral("<b>资深</b>讲解")));
    EXPECT_TRUE(texts.contains(QStringLiteral("5 / 5 分")));
    // Kept in a variable because the label formats have to be read before sectionsTexts deletes
    // the section.
    QWidget *section = companionBookingSummarySection(sectionsBooking("BOOKED", "buyer",
        { { "notes", "<i>带伞</i>" }, { "adults", 2 }, { "children", 1 }, { "duration_minutes", 120 }, { "start_at", "2026-03-01T02:00:00Z" } }));
    // QLabel::text() returns the raw string even when the label renders it as rich text, so
    // finding the tags in the text is not enough. Only the format shows that a customer's notes
    // cannot be drawn as markup.
    for (QLabel *label : section->findChildren<QLabel *>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    const QStringList summary = sectionsTexts(section);
    EXPECT_TRUE(summary.contains(QStringLiteral("2位成人 · 1位儿童 · 120分钟")));
    EXPECT_TRUE(summary.contains(QStringLiteral("<i>带伞</i>")));
    EXPECT_TRUE(summary.contains(QStringLiteral("2026-03-01 10:00（北京时间）")));
    EXPECT_TRUE(summary.contains(QStringLiteral("待确认")));
}

// Rows of payments, refunds and changes.
TEST(CompanionBookingSectionsTest, RecordRowTexts)
{
    const auto payment = [](Json json) { return CompanionPayment::fromJson(json); };
    EXPECT_EQ(companionPaymentRowTexts(payment({ { "id", "p" }, { "channel", "wechat" }, { "status", "PENDING" }, { "amount_minor", 12345 } })),
        (QStringList { QStringLiteral("微信支付 · ¥123.45"), QStringLiteral("付款结果确认中") }));
    // Covers the fallbacks together: a missing amount reads as ¥0.00, an unknown status asks for
    // checking, and a change_id marks the payment as the difference for a changed trip.
    EXPECT_EQ(companionPaymentRowTexts(payment({ { "id", "p" }, { "channel", "alipay" }, { "status", "odd" }, { "change_id", "c1" } })),
        (QStringList { QStringLiteral("支付宝 · ¥0.00"), QStringLiteral("状态待核验 · 行程变更差额") }));
    // A channel the label function does not know gets a neutral text instead of its raw code.
    EXPECT_EQ(companionPaymentChannelLabel(QStringLiteral("card")), QStringLiteral("支付渠道待核验"));
    EXPECT_EQ(companionRefundRowTexts(CompanionRefund::fromJson({ { "id", "r" }, { "status", "processing" }, { "amount_minor", 500 }, { "reason", "取消" } })),
        (QStringList { QStringLiteral("¥5.00 · 退款处理中"), QStringLiteral("取消") }));
    // Change statuses are matched in lower case: "pending" has its own label, while "PENDING"
    // falls through to the text for an unknown status. Payments differ, as the row above uses
    // upper case "PENDING".
    const struct {
        const char *status;
        const char *label;
    } labels[] = { { "pending", "等待双方确认" }, { "ready", "待购买人确认生效" }, { "committed", "变更已生效" }, { "rejected", "变更已拒绝" },
        { "cancelled", "变更已取消" }, { "expired", "变更已过期" }, { "PENDING", "变更状态待核验" } };
    for (const auto &row : labels)
        EXPECT_EQ(companionChangeStatusText(QString::fromLatin1(row.status)), QString::fromUtf8(row.label)) << row.status;
    // The length is worked out from the two times: 02:00Z to 03:30Z gives 90 minutes.
    EXPECT_EQ(companionChangeRowTexts(CompanionChange::fromJson(
                  { { "id", "c" }, { "status", "ready" }, { "start_at", "2026-03-01T02:00:00Z" }, { "end_at", "2026-03-01T03:30:00Z" } })),
        (QStringList { QStringLiteral("行程变更 · 待购买人确认生效"), QStringLiteral("2026-03-01 10:00（北京时间） · 90分钟") }));
    // An empty page still yields a widget, which the caller owns, but no panel inside it.
    QWidget *empty = companionBookingChangesList(CompanionPage<CompanionChange> {}, [](const QString &) {});
    EXPECT_TRUE(empty->findChildren<CompanionPanel *>().isEmpty());
    delete empty;
}

} // namespace
