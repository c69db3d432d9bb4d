/*
 * Checks a microsecond time stamp type: parsing ISO texts, printing them in UTC, converting to and
 * from QDateTime, and arithmetic with chrono durations. Texts without an offset depend on the
 * process time zone, so a fixture pins that zone around each test and a nested guard can switch it
 * for a few lines. Most expectations go through toIsoUtc, which makes the printing rules part of
 * the parsing tests. Negative counts, truncation and the 64-bit limits are covered as well.
 */
#include "utils/instant.h"

#include <QDateTime>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using namespace std::chrono_literals;

namespace {

constexpr qint64 kNoonMay1 = 1'714'566'645; // 2024-05-01T12:30:45Z in seconds

// Pins the process zone, which local-time parsing and printing follow, and restores it afterwards.
class ScopedTimeZone final {
public:
    explicit ScopedTimeZone(const char *zone)
        : m_old(qgetenv("TZ"))
        , m_hadOld(qEnvironmentVariableIsSet("TZ"))
    {
        // The initialisers have already saved the old value by the time the body overwrites it.
        // tzset makes the C library read TZ again; changing the variable alone may leave the
        // former zone in effect.
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        // qgetenv gives an empty array both for an unset TZ and for an empty one, so the flag
        // decides between putting the value back and removing the variable.
        if (m_hadOld)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    QByteArray m_old;
    bool m_hadOld;
};

// GoogleTest builds a new fixture object for each test, so the zone is set before the test body
// and restored after it. A guard declared inside a test is destroyed earlier and falls back to
// this zone.
class InstantTest : public ::testing::Test {
protected:
    ScopedTimeZone m_zone { "Asia/Shanghai" };
};

} // namespace

TEST_F(InstantTest, ParseWithZone)
{
    // Digits past the microsecond are cut and not rounded: .9999999 becomes .999999. Printing uses
    // three fraction digits when the microseconds are whole milliseconds and six otherwise, so .1
    // comes back as .100. An offset is subtracted: 18:00:45+05:30 is 12:30:45 in UTC. Before 1970
    // the fraction still counts forwards, so 23:59:59.5 is half a second before the epoch.
    const struct {
        const char *text;
        const char *utc;
    } cases[] = {
        { "2024-05-01T12:30:45Z", "2024-05-01T12:30:45.000Z" },
        { "2024-05-01T12:30:45z", "2024-05-01T12:30:45.000Z" },
        { "2024-05-01 12:30:45Z", "2024-05-01T12:30:45.000Z" },
        { "2024-05-01T12:30Z", "2024-05-01T12:30:00.000Z" },
        { "2024-05-01T12:30:45.1Z", "2024-05-01T12:30:45.100Z" },
        { "2024-05-01T12:30:45.123Z", "2024-05-01T12:30:45.123Z" },
        { "2024-05-01T12:30:45,123Z", "2024-05-01T12:30:45.123Z" },
        { "2024-05-01T12:30:45.123456Z", "2024-05-01T12:30:45.123456Z" },
        { "2024-05-01T12:30:45.123456789Z", "2024-05-01T12:30:45.123456Z" },
        { "2024-05-01T12:30:45.9999999Z", "2024-05-01T12:30:45.999999Z" },
        { "2024-05-01T20:30:45+08:00", "2024-05-01T12:30:45.000Z" },
        { "2024-05-01T20:30:45.000001+0800", "2024-05-01T12:30:45.000001Z" },
        { "2024-05-01T07:30:45-05", "2024-05-01T12:30:45.000Z" },
        { "2024-05-01T18:00:45+05:30", "2024-05-01T12:30:45.000Z" },
        { "2024-01-01T00:30:00+01:00", "2023-12-31T23:30:00.000Z" },
        { "2024-02-29T00:00:00Z", "2024-02-29T00:00:00.000Z" },
        { "2000-02-29T23:59:59.999Z", "2000-02-29T23:59:59.999Z" },
        { "1969-12-31T23:59:59.5Z", "1969-12-31T23:59:59.500Z" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Instant> parsed = Instant::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toIsoUtc(), QString::fromLatin1(c.utc));
    }
    EXPECT_EQ(
        Instant::parseIso(QStringLiteral("2024-05-01T12:30:45.123456Z"))->micros(), kNoonMay1 * 1'000'000 + 123'456);
}

TEST_F(InstantTest, ParseRejectsMalformedAndOutOfRange)
{
    // Dates are checked against the calendar, so 1900-02-29 fails because 1900 was no leap year.
    // Hour 24 and second 60 are refused too, as are outer spaces and trailing text: the whole
    // string has to match.
    for (const char *text : { "2024-02-30", "2023-02-29T00:00:00Z", "1900-02-29", "2024-13-01", "2024-00-10",
             "2024-04-31T00:00:00Z", "2024-05-01T24:00:00Z", "2024-05-01T12:60:00Z", "2024-05-01T12:30:60Z",
             "2024-05-01T12:30:45.Z", "2024-05-01T12:30:45+24:00",
             "2024-05-01T12:30:45+08:0", "2024-05-01T12:30:45+08:60", "2024-05-01T",
             "2024-05-01T12:30:45Zjunk", " 2024-05-01", "2024-05-01 ", "2024-5-1", "2024-05-01T1230:4", "2024-05-01X12:30:45Z",
             "", "\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94-05-01" }) {
        // The last text has multi-byte characters, which fromLatin1 would split into unrelated
        // ones.
        SCOPED_TRACE(text);
        EXPECT_EQ(Instant::parseIso(QString::fromUtf8(text)), std::nullopt);
    }
}

TEST_F(InstantTest, TextWithoutZoneIsLocalTime)
{
    // Shanghai is eight hours ahead of UTC, so local 12:30:45 is 04:30:45. A bare date means local
    // midnight, which falls at 16:00 UTC on the day before.
    const struct {
        const char *text;
        const char *utc;
    } cases[] = {
        { "2024-05-01T12:30:45", "2024-05-01T04:30:45.000Z" },
        { "2024-05-01 12:30:45.123456", "2024-05-01T04:30:45.123456Z" },
        { "2024-05-01T12:30", "2024-05-01T04:30:00.000Z" },
        { "2024-05-01", "2024-04-30T16:00:00.000Z" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Instant> parsed = Instant::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toIsoUtc(), QString::fromLatin1(c.utc));
    }
}

TEST_F(InstantTest, LocalTimeFollowsTheZoneRules)
{
    const QTimeZone newYork("America/New_York");
    if (!newYork.isValid())
        GTEST_SKIP() << "no time zone data";
    // Standard time in January, daylight saving time in July.
    EXPECT_EQ(Instant::parseIso(QStringLiteral("2024-01-15T12:00:00"), newYork)->toIsoUtc(),
        QStringLiteral("2024-01-15T17:00:00.000Z"));
    EXPECT_EQ(Instant::parseIso(QStringLiteral("2024-07-15T12:00:00"), newYork)->toIsoUtc(),
        QStringLiteral("2024-07-15T16:00:00.000Z"));
    // An explicit offset wins over the local zone.
    EXPECT_EQ(Instant::parseIso(QStringLiteral("2024-07-15T12:00:00Z"), newYork)->toIsoUtc(),
        QStringLiteral("2024-07-15T12:00:00.000Z"));

    // The one-argument form reads the process zone at call time.
    const ScopedTimeZone zone("America/New_York");
    // New York is five hours behind UTC in January, giving 17:00; under the fixture's zone the
    // same text would give 04:00.
    EXPECT_EQ(Instant::parseIso(QStringLiteral("2024-01-15T12:00:00"))->toIsoUtc(),
        QStringLiteral("2024-01-15T17:00:00.000Z"));
}

TEST_F(InstantTest, PrintUtc)
{
    // Negative counts round down to the earlier second: -1 is the last microsecond of 1969. From
    // year 10000 on the year is printed with a sign and six digits.
    const struct {
        qint64 micros;
        const char *text;
    } cases[] = {
        { 0, "1970-01-01T00:00:00.000Z" },
        { kNoonMay1 * 1'000'000, "2024-05-01T12:30:45.000Z" },
        { kNoonMay1 * 1'000'000 + 123'000, "2024-05-01T12:30:45.123Z" },
        { kNoonMay1 * 1'000'000 + 123'456, "2024-05-01T12:30:45.123456Z" },
        { kNoonMay1 * 1'000'000 + 1, "2024-05-01T12:30:45.000001Z" },
        { -1, "1969-12-31T23:59:59.999999Z" },
        { -1000, "1969-12-31T23:59:59.999Z" },
        { 253'402'300'799'999'000, "9999-12-31T23:59:59.999Z" },
        { 253'402'300'800'000'000, "+010000-01-01T00:00:00.000Z" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Instant instant = Instant::fromMicros(c.micros);
        EXPECT_EQ(instant.toIsoUtc(), QString::fromLatin1(c.text));
        // The round trip is checked for years of four digits only.
        if (c.micros < 253'402'300'800'000'000) {
            EXPECT_EQ(Instant::parseIso(instant.toIsoUtc()), instant);
        }
    }
}

TEST_F(InstantTest, ConversionsAndArithmetic)
{
    const Instant instant = Instant::fromMicros(kNoonMay1 * 1'000'000 + 123'456);
    EXPECT_EQ(instant.toMillis(), kNoonMay1 * 1000 + 123);
    // Rounding goes towards the past; plain integer division would turn -1 into 0.
    EXPECT_EQ(Instant::fromMicros(-1).toMillis(), -1);
    EXPECT_EQ(Instant::fromMillis(kNoonMay1 * 1000 + 123).micros(), kNoonMay1 * 1'000'000 + 123'000);
    // Scaling by 1000 would overflow here, so the result is clamped to the end of the range.
    EXPECT_EQ(Instant::fromMillis(std::numeric_limits<qint64>::max()).micros(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(Instant::fromMillis(std::numeric_limits<qint64>::min()).micros(), std::numeric_limits<qint64>::min());

    const QDateTime utc = instant.toDateTime();
    EXPECT_EQ(utc.timeSpec(), Qt::UTC);
    // QDateTime holds milliseconds, so the 456 microseconds are gone and the way back yields .123.
    EXPECT_EQ(utc.toMSecsSinceEpoch(), kNoonMay1 * 1000 + 123);
    EXPECT_EQ(Instant::fromDateTime(utc), Instant::fromMillis(kNoonMay1 * 1000 + 123));
    EXPECT_EQ(Instant::fromDateTime(QDateTime()), Instant());

    const QDateTime beijing = instant.toBeijing();
    EXPECT_EQ(beijing.offsetFromUtc(), 8 * 3600);
    EXPECT_EQ(beijing.time(), QTime(20, 30, 45, 123));
    EXPECT_EQ(instant.toLocalDateTime().time(), QTime(20, 30, 45, 123)); // local zone is Shanghai here
    {
        // toBeijing uses a fixed offset of eight hours, so changing the process zone must not move
        // it, unlike toLocalDateTime.
        const ScopedTimeZone zone("America/New_York");
        EXPECT_EQ(instant.toBeijing().time(), QTime(20, 30, 45, 123));
        EXPECT_EQ(instant.toBeijing().date(), QDate(2024, 5, 1));
    }

    const Instant later = instant + 1500ms;
    EXPECT_EQ(later - instant, 1'500'000us);
    EXPECT_EQ(instant - later, -1'500'000us);
    EXPECT_EQ(later - 1500ms, instant);
    EXPECT_EQ(instant + 2s, instant + 2'000'000us);
    EXPECT_EQ(instant + 1min, instant + 60s);
    EXPECT_LT(instant, later);
    EXPECT_GT(later, instant);
    EXPECT_NE(instant, later);
    Instant moved = instant;
    moved += 1us;
    EXPECT_EQ(moved.toIsoUtc(), QStringLiteral("2024-05-01T12:30:45.123457Z"));
    // 123457 minus 457 leaves 123000 microseconds, and the text drops back to three digits.
    moved -= 457us;
    EXPECT_EQ(moved.toIsoUtc(), QStringLiteral("2024-05-01T12:30:45.123Z"));
}

TEST_F(InstantTest, ParseAcceptsBasicFormAndShortTimes)
{
    const struct {
        const char *text;
        const char *utc;
    } cases[] = {
        { "20240501T123045Z", "2024-05-01T12:30:45.000Z" },
        { "20240501", "2024-04-30T16:00:00.000Z" },
        { "2024-05-01T12Z", "2024-05-01T12:00:00.000Z" },
        { "2024-05-01T12:30+08", "2024-05-01T04:30:00.000Z" },
        { "2024-05-01T12:30:45.1234567890Z", "2024-05-01T12:30:45.123456Z" },
        { "2024-05-01 12:30:45 +0800", "2024-05-01T04:30:45.000Z" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Instant::parseIso(QString::fromUtf8(c.text));
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(parsed->toIsoUtc(), QString::fromUtf8(c.utc));
    }
}

namespace {

// Computes the expected value through QDateTime, so the parser under test is not checked against
// itself. The fields must form a valid date and time. Callers add fractions by hand, as QTime gets
// whole seconds here.
qint64 utcMicros(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch()
        * 1000;
}

} // namespace

TEST_F(InstantTest, ParsesTheFormsLegalReleasesUse)
{
    // ctest pins TZ=Asia/Shanghai: texts without a zone are local time, eight hours ahead of UTC.
    ASSERT_EQ(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).offsetFromUtc(), 8 * 3600);
    // Accepted and refused texts share one table, with nullopt for a refusal. Midnight at -0530 is
    // 05:30 UTC, and midnight at +08:00 is 16:00 on the previous day, here 28 February.
    const struct {
        const char *text;
        std::optional<qint64> micros;
    } cases[] = {
        {"2025-03-01T00:00:00Z", utcMicros(2025, 3, 1, 0, 0, 0)},
        {"2025-03-01T00:00:00+08:00", utcMicros(2025, 2, 28, 16, 0, 0)},
        {"2025-03-01T00:00:00-0530", utcMicros(2025, 3, 1, 5, 30, 0)},
        {"2025-03-01 12:30:45.123456789Z", utcMicros(2025, 3, 1, 12, 30, 45) + 123456},
        {"2025-03-01T12:30:45.5z", utcMicros(2025, 3, 1, 12, 30, 45) + 500000},
        {"20250301T1230Z", utcMicros(2025, 3, 1, 12, 30, 0)},
        {"2025-03-01", utcMicros(2025, 2, 28, 16, 0, 0)},
        {"2025-03-01T08:00:00", utcMicros(2025, 3, 1, 0, 0, 0)},
        {"2024-02-29T00:00:00Z", utcMicros(2024, 2, 29, 0, 0, 0)},
        {"2025-02-29T00:00:00Z", std::nullopt},
        {"2025-13-01T00:00:00Z", std::nullopt},
        {"2025-03-01T24:00:00Z", std::nullopt},
        {"2025-03-01T00:60:00Z", std::nullopt},
        {"2025-03-01T00:00:00Z\n", std::nullopt},
        {"2025-03-01T00:00:00+08:00 extra", std::nullopt},
        {"next monday", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = Instant::parseIso(QString::fromUtf8(c.text));
        // Comparing optionals reports both a wrong value and a wrong decision to accept or refuse.
        EXPECT_EQ(parsed ? std::optional<qint64>(parsed->micros()) : std::nullopt, c.micros);
    }
}
