/*
 * Checks the staff side of the companion service through the platform harness: the staff profile,
 * open requests, a staff member's own bookings, applications to become staff, and the switch for
 * taking orders. gtest builds a new fixture for each test, so a test works through its own harness
 * and client. Requests go out under a sample account's id, and a test compares the answer's data
 * or its code, where 0 means accepted. The first three tests read sample data. The last two write,
 * and there the order of calls matters because later answers depend on earlier writes.
 */
#include "companion/companion_calls.h"

#include "core/times.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kStaffSusu = 10006;

class CompanionStaffTest : public ::testing::Test {
protected:
    // The Beijing day `days` from today, "yyyy-MM-dd".
    static QString staffDay(int days)
    {
        // The fixed offset of 8 * 3600 seconds makes the date Beijing's whatever zone the machine
        // runs in: 17:00 UTC on the 4th is already 01:00 on the 5th here.
        const QDateTime beijing = QDateTime::fromMSecsSinceEpoch(times::nowMs(), Qt::OffsetFromUTC, 8 * 3600);
        return beijing.date().addDays(days).toString(QStringLiteral("yyyy-MM-dd"));
    }
    // Keeps the page's order, so comparing the result with a list checks the sorting as well as
    // which items are there.
    static std::vector<std::string> idsOf(const Json &page)
    {
        std::vector<std::string> ids;
        for (const Json &item : page["items"])
            ids.push_back(item["id"]);
        return ids;
    }

    // Has to stand before `calls`, which is constructed from it: members are initialised in the
    // order they are declared and destroyed in reverse.
    PlatformHarness harness;
    CompanionCalls calls{harness};
};

TEST_F(CompanionStaffTest, EachSampleAccountHasItsStageOfTheStaffProfile)
{
    struct Case {
        qint64 userId;
        const char *status;
        const char *reason;
        bool accepting;
    };
    // The rejected account's reason holds markup. The comparison is on the exact string, so the
    // text has to arrive neither stripped nor escaped.
    for (const Case &item : std::vector<Case>{{10006, "approved", "", true}, {10001, "none", "", false},
             {10004, "pending", "", false}, {10005, "rejected", "<b>资料不完整</b>，请补充服务介绍", false}}) {
        SCOPED_TRACE(item.userId);
        for (const char *base : {"/api/v1/companion", "/api/v2/companion"}) {
            // Goes through the harness with a full path because both API versions are compared;
            // the `calls` helpers take paths without that prefix.
            const Json profile = harness.call("GET", QString::fromLatin1(base) + QStringLiteral("/provider/profile"), nullptr,
                calls.token(item.userId)).data();
            EXPECT_EQ(profile["status"], item.status);
            EXPECT_EQ(profile["review_reason"], item.reason);
            EXPECT_EQ(profile["accepting_orders"], item.accepting);
        }
        // The service status names the same stage, which the mine tab's entry reads.
        const Json status = calls.get(QStringLiteral("/status"), item.userId).data();
        EXPECT_EQ(status["provider_status"], item.status);
        EXPECT_EQ(status["accepting_orders"], item.accepting);
    }
    const Json susu = calls.get(QStringLiteral("/provider/profile"), kStaffSusu).data();
    EXPECT_EQ(susu["display_name"], "旅行者苏苏");
    EXPECT_EQ(susu["version"], 3);
    EXPECT_EQ(susu["qualification_mode"], "dated");
    // A date that does not parse becomes 0, which is not later than now, so the check fails
    // cleanly instead of reading an empty optional.
    EXPECT_GT(times::parseIso(json::text(susu["valid_until"])).value_or(0), times::nowMs());
    // CompanionTest expects the service to be off for 10009; here its profile request is refused
    // with a code of its own, not answered with the status "none".
    EXPECT_EQ(calls.get(QStringLiteral("/provider/profile"), 10009).code(), 40320);
}

TEST_F(CompanionStaffTest, OpenRequestsAreOfferedToApprovedStaffByBeijingDay)
{
    const Json all = calls.get(QStringLiteral("/open-requests?limit=20"), kStaffSusu).data();
    EXPECT_EQ(idsOf(all), (std::vector<std::string>{"cr-7001", "cr-7002", "cr-7003", "cr-7004", "cr-7005"}));
    const Json &first = all["items"][0];
    EXPECT_EQ(first["children"], 1);
    EXPECT_EQ(first["allowed_actions"], Json::array({"claim"}));
    // Compares the time and the offset and leaves the date open, so the check does not depend on
    // the day it runs.
    EXPECT_TRUE(json::text(first["start_at"]).endsWith(QStringLiteral("T09:00:00.000+08:00")));
    EXPECT_EQ(all["items"][1]["product_title"], "<b>外滩</b>夜景漫步 · 拍照讲解");
    // A request without an end time says so twice: a null end and a duration of 0. A client must
    // not take that 0 for a real length.
    EXPECT_TRUE(all["items"][3]["end_at"].is_null());
    EXPECT_EQ(all["items"][3]["duration_minutes"], 0);

    struct Case {
        QString query;
        std::vector<std::string> ids;
        // Null means that no page follows.
        const char *next;
    };
    // The cursor behaves as a count of requests already passed. With five requests, limit=2 gives
    // the first two and "2" as the next cursor, while cursor=4 leaves just the fifth and ends the
    // list. A day without requests is an empty page, not an error.
    for (const Case &item : std::vector<Case>{{QStringLiteral("service_date=") + staffDay(3), {"cr-7002", "cr-7003"}, nullptr},
             {QStringLiteral("service_date=") + staffDay(1), {}, nullptr},
             {QStringLiteral("limit=2"), {"cr-7001", "cr-7002"}, "2"},
             {QStringLiteral("limit=2&cursor=4"), {"cr-7005"}, nullptr}}) {
        SCOPED_TRACE(item.query.toStdString());
        const Json page = calls.get(QStringLiteral("/open-requests?") + item.query, kStaffSusu).data();
        EXPECT_EQ(idsOf(page), item.ids);
        // The null case is chosen before a Json is built, since building a JSON string from a null
        // char pointer is undefined.
        EXPECT_EQ(page["next_cursor"], item.next ? Json(item.next) : Json(nullptr));
    }
    EXPECT_EQ(calls.get(QStringLiteral("/open-requests/cr-7002"), kStaffSusu).data()["contact_name"], "漫漫");
    // Month 13 has the right shape but is no date, so the day must be checked as a calendar date.
    // The applicant gets the same 40401 for an existing request as approved staff get for an
    // unknown one.
    calls.expectAnswers({
        {"a day that is not one", "GET", QStringLiteral("/open-requests?service_date=2026-13-01"), nullptr, kStaffSusu, 40001},
        {"a foreign cursor", "GET", QStringLiteral("/open-requests?cursor=x"), nullptr, kStaffSusu, 40001},
        {"an unknown request", "GET", QStringLiteral("/open-requests/cr-1"), nullptr, kStaffSusu, 40401},
        {"a request to an applicant", "GET", QStringLiteral("/open-requests/cr-7003"), nullptr, 10004, 40401},
    });
    // For an account that has not applied, the list is empty where the applicant's request for a
    // single item is refused.
    EXPECT_TRUE(calls.get(QStringLiteral("/open-requests"), 10001).data()["items"].empty());
}

TEST_F(CompanionStaffTest, OwnOrdersFilterByDayAndTheDashboardCountsThem)
{
    const Json counts = calls.get(QStringLiteral("/provider/dashboard"), kStaffSusu).data()["counts"];
    // Compares the whole object, so an additional count would fail the test just as a wrong number
    // would.
    EXPECT_EQ(counts, (Json{{"pending_confirmation", 1}, {"upcoming", 3}, {"in_service", 1}}));
    EXPECT_EQ(calls.get(QStringLiteral("/provider/dashboard"), 10001).data()["counts"]["upcoming"], 0);

    const Json day = calls.get(QStringLiteral("/bookings?scope=provider&limit=20&service_date=") + staffDay(2), kStaffSusu).data();
    EXPECT_EQ(idsOf(day), std::vector<std::string>{"cb-5104"});
    const Json statuses = calls.get(QStringLiteral("/bookings?scope=provider&limit=20"), kStaffSusu).data();
    std::vector<std::string> seen;
    for (const Json &booking : statuses["items"])
        seen.push_back(booking["status"]);
    // Looks for presence alone: the staff list must include bookings that are still held or
    // unpaid, wherever they stand in it.
    EXPECT_NE(std::find(seen.begin(), seen.end(), "CANDIDATE_HELD"), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), "AWAITING_PAYMENT"), seen.end());
    EXPECT_EQ(calls.get(QStringLiteral("/bookings?scope=provider&service_date=3月5日"), kStaffSusu).code(), 40001);
}

TEST_F(CompanionStaffTest, AnApplicationGoesToReviewOnceAndIsRefusedWithoutAField)
{
    const Json application{{"real_name", "林小雨"}, {"identity_reference", "ID-REF-2026"},
        {"introduction", "熟悉上海的展览与美食"}, {"languages", "普通话,英语"}};
    Json missing = application;
    missing["introduction"] = "   ";
    // These refusals run before 10001 applies in earnest. The blank introduction must leave
    // nothing stored, or the application below would be answered with 40991 as a second one.
    calls.expectAnswers({
        {"an introduction of spaces", "POST", QStringLiteral("/provider/applications"), missing, 10001, 40001, "请填写服务介绍"},
        {"a second one under review", "POST", QStringLiteral("/provider/applications"), application, 10004, 40991},
        {"one of approved staff", "POST", QStringLiteral("/provider/applications"), application, kStaffSusu, 40992},
    });
    const Answer sent = calls.post(QStringLiteral("/provider/applications"), application, 10001, QStringLiteral("apply-1"));
    ASSERT_EQ(sent.code(), 0) << sent.body.toStdString();
    EXPECT_EQ(sent.data()["status"], "pending");
    // The same key and body replay the first answer instead of a refusal of a second application.
    EXPECT_EQ(calls.post(QStringLiteral("/provider/applications"), application, 10001, QStringLiteral("apply-1")).code(), 0);
    // The body is the same but no key is passed, so this counts as a new application and meets the
    // one under review.
    EXPECT_EQ(calls.post(QStringLiteral("/provider/applications"), application, 10001).code(), 40991);
    EXPECT_EQ(calls.get(QStringLiteral("/provider/profile"), 10001).data()["languages"], "普通话,英语");
    // A rejected applicant may send again; the old reason goes.
    const Answer again = calls.post(QStringLiteral("/provider/applications"), application, 10005);
    EXPECT_EQ(again.data()["status"], "pending");
    EXPECT_EQ(again.data()["review_reason"], "");
}

TEST_F(CompanionStaffTest, OrderTakingSwitchesAtTheVersionRead)
{
    // The sample profile is at version 3, as the first test checks. An accepted switch raises it
    // to 4, which the cases below build on.
    const Answer paused = calls.post(QStringLiteral("/provider/availability"),
        Json{{"accepting_orders", false}, {"expected_version", 3}}, kStaffSusu);
    ASSERT_EQ(paused.code(), 0) << paused.body.toStdString();
    EXPECT_EQ(paused.data()["accepting_orders"], false);
    EXPECT_EQ(paused.data()["version"], 4);
    // The text "true" is sent with the current version 4, so its refusal can be put down to the
    // type and not to a stale version.
    calls.expectAnswers({
        {"a version read before", "POST", QStringLiteral("/provider/availability"),
            Json{{"accepting_orders", true}, {"expected_version", 3}}, kStaffSusu, 40904, "人员资料已更新，请刷新后重试"},
        {"a value that is not a switch", "POST", QStringLiteral("/provider/availability"),
            Json{{"accepting_orders", "true"}, {"expected_version", 4}}, kStaffSusu, 40001},
        {"an applicant", "POST", QStringLiteral("/provider/availability"),
            Json{{"accepting_orders", true}, {"expected_version", 1}}, 10004, 40993},
    });
    // Both refused calls for this account asked for true, so a switch that is still off shows that
    // neither was applied.
    EXPECT_EQ(calls.get(QStringLiteral("/provider/profile"), kStaffSusu).data()["accepting_orders"], false);
}

} // namespace
