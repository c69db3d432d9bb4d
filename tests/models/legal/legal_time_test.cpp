/*
 * Checks the ISO 8601 parser against a table of texts, each paired with the UTC microseconds it
 * must yield, or with nullopt where it must refuse the text. One loop runs the table, so covering
 * another form takes just another row. The rows without a zone hold only at UTC+8, which is why
 * the test asserts the offset first.
 */
#include "models/legal/legal_time.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Built from milliseconds, so finer fractions are added in the rows: .123456789 must give 123456,
// cut rather than rounded up to 123457.
qint64 utcMicros(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()).toMSecsSinceEpoch()
        * 1000;
}

TEST(LegalTimeTest, ParsesTheIsoFormsReleasesUse)
{
    // ctest pins TZ=Asia/Shanghai: texts without a zone are local time, eight hours ahead of UTC.
    ASSERT_EQ(QDateTime(QDate(2025, 1, 1), QTime(0, 0)).offsetFromUtc(), 8 * 3600);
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
        EXPECT_EQ(LegalTime::parseIso8601Micros(QString::fromUtf8(c.text)), c.micros);
    }
}

} // namespace
