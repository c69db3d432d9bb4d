/*
 * Checks the texts that describe when a companion service takes place, how long it lasts and for
 * how many people. Every case runs once per machine time zone, because dates and clocks must come
 * out in Beijing time wherever the program runs. The tests build small bookings or instants, pass
 * them to the formatting functions and compare the Chinese text, including the placeholders for
 * missing times.
 */
#include "api/companion/companion_service_formats.h"

#include "api/companion/companion_booking.h"

#include "support/machine_zone.h"

#include <gtest/gtest.h>

namespace {

// Runs each case under the machine zone of the parameter: Beijing texts must not move with it.
class CompanionServiceFormatsTest : public testsupport::MachineZoneTest {
protected:
    // A null start or end leaves that instant unset, which is how the cases below describe a
    // booking with unknown times.
    static CompanionBooking formatsBooking(const char *start, const char *end, qint64 durationMinutes = 0)
    {
        CompanionBooking booking;
        booking.id = QStringLiteral("b1");
        if (start)
            booking.startAt = Instant::parseIso(QString::fromLatin1(start));
        if (end)
            booking.endAt = Instant::parseIso(QString::fromLatin1(end));
        booking.durationMinutes = durationMinutes;
        return booking;
    }
};

// Compares the formatted texts and also the underlying date-time, so a right text from a wrong
// offset would not pass.
TEST_P(CompanionServiceFormatsTest, DatesAndClocksAreBeijingWallTime)
{
    struct Case {
        const char *instant;
        const char *date;
        const char *clock;
    };
    for (const Case &item : std::vector<Case>{
             {"2027-03-05T10:00:00+08:00", "3月5日", "10:00"},
             // 23:59 UTC is the next Beijing morning, whatever the machine says.
             {"2026-12-31T23:59:00Z", "1月1日", "07:59"},
             {"2026-03-08T16:00:00Z", "3月9日", "00:00"},
             // The night the machine's clocks in Los Angeles go forward is an ordinary one in Beijing.
             {"2027-03-14T10:30:00Z", "3月14日", "18:30"},
             {"2026-11-01T08:15:00Z", "11月1日", "16:15"},
         }) {
        SCOPED_TRACE(item.instant);
        const std::optional<Instant> instant = Instant::parseIso(QString::fromLatin1(item.instant));
        // The instant is dereferenced below, so a text that fails to parse has to end the test
        // here.
        ASSERT_TRUE(instant);
        EXPECT_EQ(companionServiceDate(instant), QString::fromUtf8(item.date));
        EXPECT_EQ(companionServiceClock(instant), QString::fromUtf8(item.clock));
        // The offset is in seconds: 8 * 3600 = 28800, and it stays the same in each machine zone.
        EXPECT_EQ(companionShanghaiDate(*instant).offsetFromUtc(), 8 * 3600);
        EXPECT_EQ(companionShanghaiDate(*instant).time().toString(QStringLiteral("HH:mm")), QString::fromUtf8(item.clock));
    }
    // Missing instants give a placeholder, and the one for dates differs from the one for clocks.
    EXPECT_EQ(companionServiceDate(std::nullopt), QStringLiteral("日期待确认"));
    EXPECT_EQ(companionServiceClock(std::nullopt), QStringLiteral("待确认"));
}

TEST_P(CompanionServiceFormatsTest, HoursComeFromStartAndEndElseTheDuration)
{
    struct Case {
        const char *what;
        CompanionBooking booking;
        const char *hours;
    };
    // With both ends known the stored duration is not used: 10:00 to 11:30 gives 90 minutes even
    // though 600 is stored. Whole hours are shown as hours and other spans as minutes, and 45:59
    // counts as 45. A span under a minute or below zero gives an empty text and does not fall back
    // to the stored 90.
    for (const Case &item : std::vector<Case>{
             {"an hour and a half", formatsBooking("2027-03-05T10:00:00+08:00", "2027-03-05T11:30:00+08:00", 600), "90分钟"},
             {"whole hours", formatsBooking("2027-03-05T10:00:00+08:00", "2027-03-05T20:00:00+08:00"), "10小时"},
             {"across Beijing midnight", formatsBooking("2027-03-05T23:00:00+08:00", "2027-03-06T01:00:00+08:00"), "2小时"},
             {"seconds are dropped", formatsBooking("2027-03-05T10:00:00+08:00", "2027-03-05T10:45:59+08:00"), "45分钟"},
             {"no end: the duration", formatsBooking("2027-03-05T10:00:00+08:00", nullptr, 120), "2小时"},
             {"no start: the duration", formatsBooking(nullptr, "2027-03-05T10:00:00+08:00", 50), "50分钟"},
             {"under a minute", formatsBooking("2027-03-05T10:00:00+08:00", "2027-03-05T10:00:30+08:00", 90), ""},
             {"an end before the start", formatsBooking("2027-03-05T10:00:00+08:00", "2027-03-05T09:00:00+08:00", 90), ""},
             {"nothing known", formatsBooking(nullptr, nullptr), ""},
         }) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(companionServiceHours(item.booking), QString::fromUtf8(item.hours));
    }
}

TEST_P(CompanionServiceFormatsTest, PeopleNameChildrenOnlyWhenThereAreSome)
{
    CompanionBooking booking = formatsBooking(nullptr, nullptr);
    booking.adults = 2;
    EXPECT_EQ(companionServicePeople(booking), QStringLiteral("2位成人"));
    booking.children = 1;
    EXPECT_EQ(companionServicePeople(booking), QStringLiteral("2位成人 · 1位儿童"));
    // A negative count is treated like zero, so the children part is left out.
    booking.children = -1;
    EXPECT_EQ(companionServicePeople(booking), QStringLiteral("2位成人"));
}

// Covers the zone of the expected texts itself, one behind UTC with daylight saving, and one at
// UTC+14 whose date is often ahead of Beijing.
INSTANTIATE_TEST_SUITE_P(MachineZones, CompanionServiceFormatsTest,
    testing::Values("Asia/Shanghai", "America/Los_Angeles", "Pacific/Kiritimati"));

} // namespace
