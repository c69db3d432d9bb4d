/*
 * Tests the staff calendar: reading a window of entries page by page, declaring an available range
 * and deleting one. Days are Beijing days, while the window's ends travel as UTC instants, so
 * small helpers turn a date into either text and the tests count days from today. Reads go to the
 * second API version through the harness directly, while writes go through calls. After a write
 * the window is read again, which shows what a replay or a refused delete left in place.
 */
#include "companion/companion_calls.h"

#include <QDateTime>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

constexpr qint64 kStaffUser = 10006;

// Beijing dates and instants as the calendar's wire texts carry them.
QDate calendarTestToday()
{
    // Beijing is eight hours ahead all year, so shifting the UTC clock and taking the date gives
    // its current day: 17:30 UTC on 1 March is 01:30 on 2 March there.
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date();
}

QString calendarTestMidnightUtc(const QDate &date)
{
    // Midnight in Beijing falls at 16:00 UTC of the day before: 2027-03-01 becomes
    // 2027-02-28T16:00:00.000Z.
    return date.startOfDay(Qt::UTC).addSecs(-8 * 3600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QString calendarTestBeijing(const QDate &date, const char *clock)
{
    // Takes the clock as HH:mm and adds the rest, so 22:00 gives T22:00:00.000+08:00, which has to
    // equal the server's text character by character.
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u'T' + QLatin1String(clock) + QStringLiteral(":00.000+08:00");
}

class CompanionCalendarTest : public ::testing::Test {
protected:
    // GET on the second API version, as the client reads it.
    Answer read(const QDate &from, const QDate &to, qint64 userId = kStaffUser, const QString &extra = {})
    {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("from"), calendarTestMidnightUtc(from));
        query.addQueryItem(QStringLiteral("to"), calendarTestMidnightUtc(to));
        // extra is appended after the encoded query as it stands, so it has to begin with an
        // ampersand.
        const QString path = QStringLiteral("/api/v2/companion/provider/calendar?") + query.toString(QUrl::FullyEncoded) + extra;
        return harness.call("GET", path, nullptr, calls.token(userId));
    }
    // Returns the entries of one page and does not follow next_cursor, so it suits windows that
    // fit on a single page.
    std::vector<Json> items(const QDate &from, const QDate &to, qint64 userId = kStaffUser)
    {
        const Json data = read(from, to, userId).data();
        return std::vector<Json>(data["items"].begin(), data["items"].end());
    }
    // Finds the first entry of a kind at an exact start; the kind is asked for because entries may
    // overlap. Without a match it returns null, so test is_object before reading fields.
    Json find(const std::vector<Json> &entries, const char *kind, const QString &startAt)
    {
        for (const Json &entry : entries) {
            if (entry["kind"] == kind && json::text(entry["start_at"].get<std::string>()) == startAt)
                return entry;
        }
        return nullptr;
    }

    PlatformHarness harness;
    CompanionCalls calls{harness};
    // Read once per test, so that requested and expected dates share one base.
    QDate today = calendarTestToday();
};

TEST_F(CompanionCalendarTest, TheSampleCalendarHoldsWholeDaysRangesOverMidnightAndOverlaps)
{
    const std::vector<Json> entries = items(today.addDays(-4), today.addDays(20));
    ASSERT_EQ(entries.size(), 8u);
    // Comparing the texts works as comparing times, since the starts share one fixed-width format
    // and offset.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_LE(entries[i - 1]["start_at"].get<std::string>(), entries[i]["start_at"].get<std::string>()) << i;
    const Json wholeDays = find(entries, "available", calendarTestBeijing(today.addDays(1), "00:00"));
    ASSERT_TRUE(wholeDays.is_object());
    // The end is exclusive: the whole days 1 to 3 are written as ending at 00:00 of day 4.
    EXPECT_EQ(json::text(wholeDays["end_at"].get<std::string>()), calendarTestBeijing(today.addDays(4), "00:00"));
    EXPECT_EQ(wholeDays["version"], 1);
    EXPECT_TRUE(wholeDays["booking_id"].is_null());
    const Json overMidnight = find(entries, "available", calendarTestBeijing(today.addDays(4), "22:00"));
    ASSERT_TRUE(overMidnight.is_object());
    EXPECT_EQ(json::text(overMidnight["end_at"].get<std::string>()), calendarTestBeijing(today.addDays(5), "02:00"));
    const Json reservation = find(entries, "booking", calendarTestBeijing(today.addDays(6), "10:00"));
    ASSERT_TRUE(reservation.is_object());
    EXPECT_EQ(reservation["booking_id"], "cb-5001");
    EXPECT_EQ(reservation["product_title"], "迪士尼全天陪玩 · 排队规划与拍照");
    const Json locked = find(entries, "locked", calendarTestBeijing(today.addDays(9), "13:00"));
    ASSERT_TRUE(locked.is_object());
    EXPECT_EQ(locked["product_title"], "");
    // Nobody else sees them.
    EXPECT_TRUE(items(today.addDays(-4), today.addDays(20), 10001).empty());
}

TEST_F(CompanionCalendarTest, AWindowTakesWhatOverlapsItAndNothingThatEndsAtItsStart)
{
    // From 00:00 Beijing of day 4: the whole days 1 to 3 end exactly then and stay out.
    const std::vector<Json> fromDayFour = items(today.addDays(4), today.addDays(5));
    ASSERT_EQ(fromDayFour.size(), 1u);
    EXPECT_EQ(json::text(fromDayFour[0]["start_at"].get<std::string>()), calendarTestBeijing(today.addDays(4), "22:00"));
    // Day 5 holds the end of the range over midnight and the start of the days 5 to 7.
    EXPECT_EQ(items(today.addDays(5), today.addDays(6)).size(), 2u);
    // The window ending at 00:00 of day 1 does not take what starts then.
    EXPECT_TRUE(items(today, today.addDays(1)).empty());
}

TEST_F(CompanionCalendarTest, PagesRunByCursorAndBadWindowsAreRefused)
{
    std::vector<QString> seen;
    QString cursor;
    int pages = 0;
    // Eight entries at three a page come as 3 + 3 + 2. A next_cursor that is no string ends the
    // loop, and the cap of ten stops a cursor that never runs out.
    do {
        const QString extra = QStringLiteral("&limit=3") + (cursor.isEmpty() ? QString() : QStringLiteral("&cursor=") + cursor);
        const Json page = read(today.addDays(-4), today.addDays(20), kStaffUser, extra).data();
        for (const Json &entry : page["items"])
            seen.push_back(json::text(entry["id"].get<std::string>()));
        cursor = page["next_cursor"].is_string() ? json::text(page["next_cursor"].get<std::string>()) : QString();
        ASSERT_LT(++pages, 10);
    } while (!cursor.isEmpty());
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(seen.size(), 8u);

    // The rows go around read, which sends both ends of the window and so could not leave one out.
    const QString base = QStringLiteral("/api/v2/companion/provider/calendar");
    const QString from = calendarTestMidnightUtc(today);
    const struct {
        const char *what;
        QString query;
    } cases[] = {
        {"no window", QString()},
        {"no end", QStringLiteral("?from=") + from},
        {"an end before the start", QStringLiteral("?from=%1&to=%2").arg(from, calendarTestMidnightUtc(today.addDays(-1)))},
        {"more than two months", QStringLiteral("?from=%1&to=%2").arg(from, calendarTestMidnightUtc(today.addDays(70)))},
        {"not a time", QStringLiteral("?from=today&to=tomorrow")},
        {"a foreign cursor", QStringLiteral("?from=%1&to=%2&cursor=abc").arg(from, calendarTestMidnightUtc(today.addDays(3)))},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(harness.call("GET", base + item.query, nullptr, calls.token(kStaffUser)).code(), 40001);
    }
}

TEST_F(CompanionCalendarTest, ADeclaredRangeCoversWholeBeijingDaysBothEndsIncluded)
{
    const QString path = QStringLiteral("/provider/calendar/date-ranges");
    const auto body = [](const QDate &start, const QDate &end) {
        return Json{{"start_date", json::utf8(start.toString(Qt::ISODate))}, {"end_date", json::utf8(end.toString(Qt::ISODate))}};
    };
    const Json made = calls.post(path, body(today.addDays(30), today.addDays(32)), kStaffUser, QStringLiteral("range-1")).data();
    EXPECT_EQ(made["kind"], "available");
    EXPECT_EQ(json::text(made["start_at"].get<std::string>()), calendarTestBeijing(today.addDays(30), "00:00"));
    // Day 32 is included, so the range ends at 00:00 of day 33: three days in all.
    EXPECT_EQ(json::text(made["end_at"].get<std::string>()), calendarTestBeijing(today.addDays(33), "00:00"));
    // The same intent again replays the first answer; no second range is made.
    const Answer again = calls.post(path, body(today.addDays(30), today.addDays(32)), kStaffUser, QStringLiteral("range-1"));
    EXPECT_EQ(again.data()["id"], made["id"]);
    // The window is wider than the range on both sides, so a second one made by the repeat would
    // be counted here.
    EXPECT_EQ(items(today.addDays(29), today.addDays(34)).size(), 1u);
    // Today itself, alone, and the last day a year ahead are fine.
    EXPECT_EQ(calls.post(path, body(today, today), kStaffUser).code(), 0);
    // Day 365 is the last one allowed; the row below that goes past a year ends on day 366 and is
    // refused.
    EXPECT_EQ(calls.post(path, body(today.addDays(365), today.addDays(365)), kStaffUser).code(), 0);

    // The day gone by has a valid end, and the range past a year a valid start, so one bad end is
    // enough. 2027-02-30 has the right shape but is no day of the calendar, and a clock after the
    // date is refused and not cut off.
    calls.expectAnswers({
        {"an end before the start", "POST", path, body(today.addDays(5), today.addDays(4)), kStaffUser, 40001, "结束日期不能早于开始日期"},
        {"a day gone by", "POST", path, body(today.addDays(-1), today.addDays(2)), kStaffUser, 40001, "不能设置今天之前的日期"},
        {"past a year", "POST", path, body(today.addDays(360), today.addDays(366)), kStaffUser, 40001, "只能设置一年内的可接日期"},
        {"not a date", "POST", path, Json{{"start_date", "2027-02-30"}, {"end_date", "2027-03-01"}}, kStaffUser, 40001, "请选择有效的日期"},
        {"a time with the date", "POST", path, Json{{"start_date", "2027-03-01T00:00"}, {"end_date", "2027-03-01"}}, kStaffUser, 40001, "请选择有效的日期"},
    });
}

TEST_F(CompanionCalendarTest, ADeleteWithItsVersionInTheBodyRemovesOnlyADeclaredRange)
{
    const std::vector<Json> entries = items(today.addDays(-4), today.addDays(20));
    const Json range = find(entries, "available", calendarTestBeijing(today.addDays(1), "00:00"));
    const Json reservation = find(entries, "booking", calendarTestBeijing(today.addDays(6), "10:00"));
    const Json locked = find(entries, "locked", calendarTestBeijing(today.addDays(9), "13:00"));
    ASSERT_TRUE(range.is_object() && reservation.is_object() && locked.is_object());
    const auto pathOf = [](const Json &entry) -> QString {
        return QStringLiteral("/provider/calendar/") + json::text(entry["id"].get<std::string>());
    };
    // The rows run before the real delete, while the range is still there. The reservation and the
    // locked time are refused for their kind with 40991. Another user's entry answers 40401 just
    // as an unknown one does.
    calls.expectAnswers({
        {"a version read before a change", "DELETE", pathOf(range), Json{{"expected_version", 0}}, kStaffUser, 40904, "排期已更新，请刷新后重试"},
        {"no version", "DELETE", pathOf(range), Json::object(), kStaffUser, 40001},
        {"another user's entry", "DELETE", pathOf(range), Json{{"expected_version", 1}}, 10001, 40401, "排期记录不存在"},
        {"a reservation", "DELETE", pathOf(reservation), Json{{"expected_version", 1}}, kStaffUser, 40991, "已有预约不能从排期中移除"},
        {"a locked time", "DELETE", pathOf(locked), Json{{"expected_version", 1}}, kStaffUser, 40991, "已有预约不能从排期中移除"},
        {"an unknown entry", "DELETE", QStringLiteral("/provider/calendar/cal-999999"), Json{{"expected_version", 1}}, kStaffUser, 40401},
    });
    EXPECT_EQ(items(today.addDays(-4), today.addDays(20)).size(), 8u);
    // Version 1 is what the range carried in the sample data; the refusals above have not raised
    // it.
    EXPECT_EQ(calls.send("DELETE", pathOf(range), Json{{"expected_version", 1}}, kStaffUser).code(), 0);
    const std::vector<Json> after = items(today.addDays(-4), today.addDays(20));
    EXPECT_EQ(after.size(), 7u);
    // The count alone would not tell which entry went, so the range is looked up by kind and
    // start.
    EXPECT_FALSE(find(after, "available", calendarTestBeijing(today.addDays(1), "00:00")).is_object());
}

} // namespace
