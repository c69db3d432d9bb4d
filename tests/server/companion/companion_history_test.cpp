// The staff member's service history on the local platform: the sample segments of 13800000006 (user 10006) with
// their overrides, times and appeals, another account's segment answered as absent, and appeals with their refusals.
#include "companion/companion_calls.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kHistoryStaff = 10006;

class CompanionHistoryTest : public ::testing::Test {
protected:
    Json segment(const QString &id, qint64 userId = kHistoryStaff)
    {
        return calls.get(QStringLiteral("/provider/history/") + id, userId).data();
    }

    PlatformHarness harness;
    CompanionCalls calls{harness};
};

TEST_F(CompanionHistoryTest, TheStaffMembersSegmentsComeNewestFirstWithTheirAppeals)
{
    int pages = 0;
    const std::vector<Json> items = calls.all(QStringLiteral("/provider/history"), kHistoryStaff, 4, &pages);
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(pages, 2);
    const char *ids[] = {"ha-s3001", "ha-s2990", "ha-s2980", "ha-s2960", "ha-s2950", "ha-s2940"};
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i]["id"], ids[i]) << i;
    // The replaced segment keeps the booking's status and says its own beside it.
    EXPECT_EQ(items[1]["status"], "in_service");
    EXPECT_EQ(items[1]["segment_status"], "replaced");
    EXPECT_EQ(items[1]["appeals"][0]["status"], "closed");
    EXPECT_EQ(items[3]["appeals"][0]["reason"], "<b>结算金额</b>与约定不符，请核对。");
    EXPECT_TRUE(items[4]["allowed_actions"].empty());

    // Beijing times on the server's own days: the start hour and the duration.
    const Json replaced = segment(QStringLiteral("ha-s2990"));
    EXPECT_TRUE(replaced["start_at"].get<std::string>().ends_with("T09:00:00.000+08:00")) << replaced.dump();
    EXPECT_TRUE(replaced["end_at"].get<std::string>().ends_with("T13:00:00.000+08:00"));
    EXPECT_EQ(replaced["service_started_at"], replaced["start_at"]);
    EXPECT_TRUE(replaced["service_ended_at"].get<std::string>().ends_with("T10:30:00.000+08:00"));
    EXPECT_EQ(replaced["location_name"], "杭州西湖");
    EXPECT_EQ(replaced["provider_income_minor"], 12000);
    const Json held = segment(QStringLiteral("ha-s2950"));
    EXPECT_TRUE(held["service_started_at"].is_null());
    EXPECT_TRUE(held["service_ended_at"].is_null());

    // Nobody else sees them: another account's list is empty and its segment absent.
    EXPECT_TRUE(calls.all(QStringLiteral("/provider/history"), 10001).empty());
    calls.expectAnswers({
        {"another account's segment", "GET", QStringLiteral("/provider/history/ha-s2990"), nullptr, 10001, 40401, "服务记录不存在"},
        {"a segment that does not exist", "GET", QStringLiteral("/provider/history/ha-none"), nullptr, kHistoryStaff, 40401,
            "服务记录不存在"},
    });
}

TEST_F(CompanionHistoryTest, AnAppealIsListedFirstAndBlocksTheNextUntilItIsSettled)
{
    const QString path = QStringLiteral("/provider/history/ha-s2990/appeals");
    const QString reason(1901, QChar(u'申'));
    calls.expectAnswers({
        {"no reason", "POST", path, Json{{"reason", "   "}}, kHistoryStaff, 40001, "请填写申诉说明"},
        {"a reason past 1900 characters", "POST", path, Json{{"reason", reason.toStdString()}}, kHistoryStaff, 40001,
            "申诉说明不能超过1900个字"},
        {"another account's segment", "POST", path, Json{{"reason", "说明"}}, 10001, 40401, "服务记录不存在"},
        {"a segment without the appeal action", "POST", QStringLiteral("/provider/history/ha-s2950/appeals"),
            Json{{"reason", "说明"}}, kHistoryStaff, 40977, "本段服务记录暂不支持申诉"},
        {"a segment whose appeal is under review", "POST", QStringLiteral("/provider/history/ha-s2960/appeals"),
            Json{{"reason", "说明"}}, kHistoryStaff, 40978, "本段已有待处理申诉，请等待处理结果"},
    });

    const Answer first = calls.post(path, Json{{"reason", " 替换前的服务时长未结算 "}}, kHistoryStaff, QStringLiteral("appeal-1"));
    ASSERT_EQ(first.code(), 0) << first.body.toStdString();
    const Json appeals = first.data()["appeals"];
    ASSERT_EQ(appeals.size(), 2u);
    EXPECT_EQ(appeals[0]["status"], "open");
    EXPECT_EQ(appeals[0]["reason"], "替换前的服务时长未结算");
    EXPECT_EQ(appeals[1]["id"], "hp-a07");
    EXPECT_EQ(segment(QStringLiteral("ha-s2990"))["appeals"], appeals);

    // The same key and body are the same appeal; a new intent waits for the open one.
    const Answer again = calls.post(path, Json{{"reason", " 替换前的服务时长未结算 "}}, kHistoryStaff, QStringLiteral("appeal-1"));
    EXPECT_EQ(again.header("Idempotent-Replayed"), "true");
    EXPECT_EQ(segment(QStringLiteral("ha-s2990"))["appeals"].size(), 2u);
    calls.expectAnswers({{"a second appeal while the first is open", "POST", path, Json{{"reason", "再次说明"}}, kHistoryStaff,
        40978, "本段已有待处理申诉，请等待处理结果"}});
}

} // namespace
