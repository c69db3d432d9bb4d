#include "api/companion/companion_history.h"

#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

// The segment's own status stands in for the booking's whenever the server gives one, in the list and the detail.
TEST(CompanionHistoryRecordsTest, TheSegmentStatusReplacesTheBookingStatusWhenGiven)
{
    const struct {
        const char *what;
        Json json;
        const char16_t *status;
        const char16_t *label;
    } cases[] = {
        { "replaced over booked", { { "id", "s1" }, { "status", "booked" }, { "segment_status", "replaced" } }, u"replaced",
            u"本段已被替换" },
        { "an empty segment status", { { "id", "s1" }, { "status", "booked" }, { "segment_status", "" } }, u"booked",
            u"预约已生效" },
        { "a null segment status", { { "id", "s1" }, { "status", "completed" }, { "segment_status", nullptr } }, u"completed",
            u"服务已完成" },
        { "a segment status alone", { { "id", "s1" }, { "segment_status", "expired" } }, u"expired", u"占位已过期" },
        { "neither", { { "id", "s1" } }, u"", u"服务记录" },
        { "a status outside the table", { { "id", "s1" }, { "status", "BOOKED" } }, u"BOOKED", u"服务记录" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionServiceHistory segment = companionHistoryRecord(row.json);
        EXPECT_EQ(segment.status, QString::fromUtf16(row.status));
        EXPECT_EQ(companionHistoryStatus(segment.status), QString::fromUtf16(row.label));
        EXPECT_EQ(CompanionHistoryDetail::fromJson(row.json).history.status, QString::fromUtf16(row.status));
    }
}

TEST(CompanionHistoryRecordsTest, LabelsOfEverySegmentAndAppealStatus)
{
    const std::pair<const char *, const char16_t *> segments[] = {
        { "held", u"候选占位" }, { "booked", u"预约已生效" }, { "awaiting_payment", u"等待用户付款" },
        { "in_service", u"服务中" }, { "awaiting_completion", u"服务结束，待确认" }, { "completed", u"服务已完成" },
        { "closed", u"订单已关闭" }, { "replaced", u"本段已被替换" }, { "expired", u"占位已过期" },
        { "cancelled", u"已取消" }, { "withdrawn", u"已放弃抢占" }, { "rejected", u"用户未选择" },
        { "previous_rejection", u"未承接服务" }, { "Replaced", u"服务记录" }, { "", u"服务记录" },
    };
    for (const auto &[status, label] : segments)
        EXPECT_EQ(companionHistoryStatus(QString::fromLatin1(status)), QString::fromUtf16(label)) << status;
    const std::pair<const char *, const char16_t *> appeals[] = {
        { "open", u"待处理" }, { "review_pending", u"审核中" }, { "resolved", u"已处理" }, { "closed", u"已关闭" },
        { "pending_review", u"处理中" }, { "OPEN", u"处理中" }, { "", u"处理中" },
    };
    for (const auto &[status, label] : appeals)
        EXPECT_EQ(companionHistoryAppealStatus(QString::fromLatin1(status)), QString::fromUtf16(label)) << status;
}

// A new appeal is offered only where the server allows one and none is still open; a status outside the table
// does not block it.
TEST(CompanionHistoryRecordsTest, AnAppealIsOfferedWhenAllowedAndNoneIsOpen)
{
    const struct {
        const char *what;
        Json actions;
        std::vector<const char *> appeals;
        bool open;
        bool offered;
    } cases[] = {
        { "no appeal yet", Json::array({ "appeal" }), {}, false, true },
        { "only a resolved one", Json::array({ "appeal" }), { "resolved" }, false, true },
        { "one under review", Json::array({ "appeal" }), { "resolved", "review_pending" }, true, false },
        { "an open one", Json::array({ "appeal" }), { "open" }, true, false },
        { "a status outside the table", Json::array({ "appeal" }), { "escalated" }, false, true },
        { "appeal not allowed", Json::array({ "view" }), {}, false, false },
        { "not allowed, an appeal resolved", nullptr, { "resolved" }, false, false },
        { "not allowed, an appeal open", Json::array(), { "open" }, true, false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        Json appeals = Json::array();
        int n = 0;
        for (const char *status : row.appeals)
            appeals.push_back({ { "id", "a" + std::to_string(++n) }, { "status", status } });
        const CompanionHistoryDetail detail = CompanionHistoryDetail::fromJson(
            { { "id", "s1" }, { "allowed_actions", row.actions }, { "appeals", appeals } });
        EXPECT_EQ(detail.hasOpenAppeal(), row.open);
        EXPECT_EQ(detail.canAppeal(), row.offered);
    }
}

TEST(CompanionHistoryRecordsTest, TheDetailReadsWhatActuallyHappenedAndNeedsIds)
{
    const CompanionHistoryDetail detail = CompanionHistoryDetail::fromJson({ { "id", 42 }, { "booking_id", "b/1" },
        { "service_started_at", "2026-12-01T09:00:00.000+08:00" }, { "service_ended_at", "soon" },
        { "location_name", "杭州西湖" }, { "provider_income_minor", "12000" } });
    EXPECT_EQ(detail.history.id, QStringLiteral("42"));
    EXPECT_EQ(detail.history.bookingId, QStringLiteral("b/1"));
    ASSERT_TRUE(detail.serviceStartedAt);
    EXPECT_EQ(detail.serviceStartedAt->toIsoUtc(), QStringLiteral("2026-12-01T01:00:00.000Z"));
    EXPECT_FALSE(detail.serviceEndedAt);
    EXPECT_EQ(detail.locationName, QStringLiteral("杭州西湖"));
    EXPECT_EQ(detail.history.providerIncomeMinor, 12000);

    for (const Json &json : { Json { { "segment_status", "replaced" } },
             Json { { "id", "s" }, { "appeals", Json::array({ { { "status", "open" } } }) } } }) {
        try {
            (void)companionHistoryRecord(json);
            ADD_FAILURE() << "decoded " << json.dump();
        } catch (const JsonFormatError &error) {
            EXPECT_STREQ(error.what(), "服务数据缺少标识");
        }
    }
    EXPECT_EQ(companionHistoryAppealsPath(QStringLiteral("a/b c")), QStringLiteral("/provider/history/a%2Fb%20c/appeals"));
}

} // namespace
