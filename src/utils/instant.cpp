/*
 * Converts a microsecond count to and from calendar fields and ISO text, and does arithmetic that
 * clamps at the 64-bit limits. Parsing runs an IsoReader over the text and checks each field as it
 * is read; a text with a zone is then computed here by daysFromCivil, while one without goes
 * through QTimeZone and QDateTime. Formatting takes the opposite way, from whole days through
 * civilFromDays to the printed fields. Conversions to QDateTime share toMillis, so they round
 * alike.
 */
#include "utils/instant.h"

#include <QDate>
#include <QTime>

#include <cstdio>
#include <limits>

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kMicrosPerDay = 86'400 * kMicrosPerSecond;
constexpr int kBeijingOffsetSeconds = 8 * 3600;

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    // A sum overflows only when both operands have the same sign, so the sign of b alone tells
    // which limit was passed.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

qint64 saturatingSub(qint64 a, qint64 b)
{
    qint64 difference = 0;
    // The direction is reversed here: subtracting a negative b can only pass the upper limit.
    if (__builtin_sub_overflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    // C++ division truncates toward zero, so a negative inexact quotient is one too high: -1 /
    // 1000 gives 0 with remainder -1 and is corrected to -1.
    const qint64 quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // The month indexes the table unchecked, so callers must have confirmed 1 to 12 first, as
    // parseIsoText does.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Proleptic Gregorian calendar with a year 0, as ISO-8601 counts (H. Hinnant's civil algorithms).
qint64 daysFromCivil(qint64 year, int month, int day)
{
    // Years are counted from March, with January and February as months 10 and 11 of the year
    // before. The leap day then comes last and shifts no other month.
    year -= month <= 2;
    // The 399 makes the truncating division round down: year -1 becomes -400 / 400 = -1, which
    // leaves yearOfEra at 399 instead of a negative number.
    const qint64 era = (year >= 0 ? year : year - 399) / 400;
    const qint64 yearOfEra = year - era * 400;
    // The fraction yields the days before each month counted from March: April is month 1, (153 +
    // 2) / 5 = 31.
    const qint64 dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 moves day 0 to 1970-01-01. For that date era is 4 and
    // dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

// The inverse of daysFromCivil; the two must keep the same March-based year and the same day
// shift.
CivilDate civilFromDays(qint64 days)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    // Takes out the leap days so that dividing by 365 is exact. On the era's last day, 146096 -
    // 100 + 4 - 1 = 145999 gives year 399; without the final correction it would give 400.
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February were counted with the previous year, so they get their year back here.
    return { yearOfEra + era * 400 + (month <= 2), month, day };
}

// Reads fixed-width ASCII digit fields left to right.
class IsoReader {
public:
    explicit IsoReader(QStringView text)
        : m_text(text)
    {
    }

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }
    // Gives NUL at the end, so callers can compare without a length check. A NUL inside the text
    // looks the same, which is why accept and number also ask atEnd.
    [[nodiscard]] char16_t peek() const { return atEnd() ? u'\0' : m_text[m_pos].unicode(); }
    bool accept(char16_t c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }
    // Exactly `width` digits, or -1.
    int number(int width)
    {
        int value = 0;
        for (int i = 0; i < width; ++i) {
            const char16_t c = peek();
            // Digits read before the failure stay consumed; callers give up on -1 and do not try
            // again.
            if (atEnd() || c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
            ++m_pos;
        }
        return value;
    }
    // A run of digits read as a fraction: the first `keep` digits count (padded with zeros), the
    // rest are dropped. Gives the value and the number of digits read.
    std::pair<qint64, int> fraction(int keep)
    {
        qint64 value = 0;
        int width = 0;
        while (!atEnd() && peek() >= u'0' && peek() <= u'9') {
            if (width < keep)
                value = value * 10 + (peek() - u'0');
            // Counts dropped digits too: with keep at 6, "1234567" gives 123456 and width 7, while
            // "5" gives 500000 and width 1. A width of 0 means there was no digit.
            ++width;
            ++m_pos;
        }
        for (int i = width; i < keep; ++i)
            value *= 10;
        return { value, width };
    }

private:
    // A view, not a copy: the text must outlive the reader.
    QStringView m_text;
    qsizetype m_pos = 0;
};

// Keeps a missing zone apart from UTC, as both have 0 seconds. A malformed zone is a third case,
// reported by readZone as nullopt.
struct ZoneOffset {
    bool present = false;
    int seconds = 0;
};

// "Z", "+08:00", "+0800" or "-05"; nothing at all means local time.
std::optional<ZoneOffset> readZone(IsoReader &reader)
{
    if (reader.atEnd())
        return ZoneOffset {};
    if (reader.accept(u'Z') || reader.accept(u'z'))
        return ZoneOffset { true, 0 };
    // Looked at before accept moves past the sign.
    const bool negative = reader.peek() == u'-';
    if (!reader.accept(u'+') && !reader.accept(u'-'))
        return std::nullopt;
    const int hours = reader.number(2);
    int minutes = 0;
    if (!reader.atEnd()) {
        reader.accept(u':');
        minutes = reader.number(2);
    }
    // Also catches the -1 of a failed number, so "+8" and "+08:" are refused.
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59)
        return std::nullopt;
    const int seconds = hours * 3600 + minutes * 60;
    return ZoneOffset { true, negative ? -seconds : seconds };
}

// `localZone` null means the system's zone, looked up only for a text without a zone.
std::optional<Instant> parseIsoText(QStringView text, const QTimeZone *localZone)
{
    // The server's runtime grammar: the extended form ("2024-05-01T12:30:45Z") and the basic one
    // ("20240501T123045Z") alike, minutes and seconds optional, a fraction of any length.
    IsoReader reader(text);
    const int year = reader.number(4);
    if (year < 0)
        return std::nullopt;
    // The separator is optional, which lets one path read both "2024-05-01" and "20240501".
    reader.accept(u'-');
    const int month = reader.number(2);
    if (month < 1 || month > 12)
        return std::nullopt;
    reader.accept(u'-');
    const int day = reader.number(2);
    if (day < 1 || day > daysInMonth(year, month))
        return std::nullopt;

    int hour = 0;
    int minute = 0;
    int second = 0;
    qint64 fractionMicros = 0;
    if (!reader.atEnd()) {
        if (!reader.accept(u'T') && !reader.accept(u' '))
            return std::nullopt;
        hour = reader.number(2);
        if (hour < 0 || hour > 23)
            return std::nullopt;
        const bool minuteColon = reader.accept(u':');
        // A colon commits to a minute, so "12:" is refused. Without one, only a digit starts the
        // minute, so the zone in "12Z" or "12+08" is left for readZone.
        if (minuteColon || (reader.peek() >= u'0' && reader.peek() <= u'9')) {
            minute = reader.number(2);
            if (minute < 0 || minute > 59)
                return std::nullopt;
            const bool secondColon = reader.accept(u':');
            if (secondColon || (reader.peek() >= u'0' && reader.peek() <= u'9')) {
                second = reader.number(2);
                if (second < 0 || second > 59)
                    return std::nullopt;
                if (reader.accept(u'.') || reader.accept(u',')) {
                    const auto [micros, width] = reader.fraction(6);
                    if (width < 1)
                        return std::nullopt;
                    fractionMicros = micros;
                }
            }
        }
        // Allows a space before the zone, as in "12:30:45 +08:00".
        reader.accept(u' ');
    }
    const std::optional<ZoneOffset> offset = readZone(reader);
    // Leftover characters make the whole text invalid.
    if (!offset || !reader.atEnd())
        return std::nullopt;

    const qint64 secondOfDay = hour * 3600 + minute * 60 + second;
    if (offset->present) {
        // The offset is subtracted to reach UTC: 12:30 at +08:00 is 04:30. With four-digit years
        // the microsecond product stays far inside 64 bits.
        const qint64 seconds = daysFromCivil(year, month, day) * 86'400 + secondOfDay - offset->seconds;
        return Instant::fromMicros(seconds * kMicrosPerSecond + fractionMicros);
    }

    // Local wall time: the zone's rules (daylight saving included) decide the offset.
    const QTimeZone zone = localZone ? *localZone : QTimeZone::systemTimeZone();
    // QDate has no year 0, so year "0000" is refused on this path although daysFromCivil accepts
    // it when a zone is given.
    const QDate date(year, month, day);
    // QTime stops at milliseconds, so a fraction of 123456 passes 123 here and its other 456
    // microseconds are added back after the conversion.
    const QTime time(hour, minute, second, int(fractionMicros / 1000));
    const QDateTime local = zone.isValid() ? QDateTime(date, time, zone) : QDateTime(date, time);
    if (!local.isValid())
        return std::nullopt;
    return Instant::fromMicros(local.toMSecsSinceEpoch() * 1000 + fractionMicros % 1000);
}

} // namespace

std::optional<Instant> Instant::parseIso(const QString &text)
{
    return parseIsoText(text, nullptr);
}

std::optional<Instant> Instant::parseIso(const QString &text, const QTimeZone &localZone)
{
    return parseIsoText(text, &localZone);
}

Instant Instant::fromMillis(qint64 millis)
{
    qint64 micros = 0;
    if (__builtin_mul_overflow(millis, qint64(1000), &micros))
        micros = millis > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return Instant(micros);
}

Instant Instant::fromDateTime(const QDateTime &dateTime)
{
    return dateTime.isValid() ? fromMillis(dateTime.toMSecsSinceEpoch()) : Instant();
}

qint64 Instant::toMillis() const
{
    return floorDiv(m_micros, 1000);
}

QDateTime Instant::toDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(), Qt::UTC);
}

QDateTime Instant::toLocalDateTime() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(), Qt::LocalTime);
}

QDateTime Instant::toBeijing() const
{
    return QDateTime::fromMSecsSinceEpoch(toMillis(), Qt::OffsetFromUTC, kBeijingOffsetSeconds);
}

QString Instant::toIsoUtc() const
{
    // Rounding down keeps the time of day from going negative: -1 microsecond is day -1 and prints
    // as 1969-12-31T23:59:59.999999Z.
    const qint64 days = floorDiv(m_micros, kMicrosPerDay);
    const qint64 microOfDay = m_micros - days * kMicrosPerDay;
    const CivilDate date = civilFromDays(days);
    const qint64 secondOfDay = microOfDay / kMicrosPerSecond;
    const qint64 subSecond = microOfDay % kMicrosPerSecond;

    char yearText[24]; // room for any 64-bit year, which GCC checks the formats against
    // Years beyond four digits get an explicit sign and at least six digits: 12345 prints as
    // "+012345".
    if (date.year >= -9999 && date.year <= 9999)
        std::snprintf(yearText, sizeof yearText, date.year < 0 ? "-%04lld" : "%04lld",
            static_cast<long long>(date.year < 0 ? -date.year : date.year));
    else
        std::snprintf(yearText, sizeof yearText, "%c%06lld", date.year < 0 ? '-' : '+',
            static_cast<long long>(date.year < 0 ? -date.year : date.year));

    char text[64];
    const int hour = int(secondOfDay / 3600);
    const int minute = int(secondOfDay / 60 % 60);
    const int second = int(secondOfDay % 60);
    // The fraction is printed even when zero, as ".000"; six digits appear only when three would
    // lose something.
    if (subSecond % 1000 == 0)
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%03dZ", yearText, date.month, date.day, hour,
            minute, second, int(subSecond / 1000));
    else
        std::snprintf(text, sizeof text, "%s-%02d-%02dT%02d:%02d:%02d.%06dZ", yearText, date.month, date.day, hour,
            minute, second, int(subSecond));
    return QString::fromLatin1(text);
}

Instant Instant::operator+(std::chrono::microseconds duration) const
{
    return Instant(saturatingAdd(m_micros, duration.count()));
}

Instant Instant::operator-(std::chrono::microseconds duration) const
{
    return Instant(saturatingSub(m_micros, duration.count()));
}

std::chrono::microseconds Instant::operator-(const Instant &other) const
{
    // Clamped as well, so two instants at opposite extremes give the largest or smallest duration
    // instead of wrapping.
    return std::chrono::microseconds(saturatingSub(m_micros, other.m_micros));
}
