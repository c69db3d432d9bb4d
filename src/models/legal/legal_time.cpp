/*
 * Turns an ISO 8601 text into microseconds in two stages: one anchored pattern splits the text
 * into numbered groups, then the groups are range-checked and combined. Whole seconds go through
 * QDateTime, while the fraction is kept apart until the end, because QDateTime holds only
 * milliseconds. A text that fails either stage gives no value.
 */
#include "models/legal/legal_time.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

namespace {

// [0-9] rather than \d: \d also matches other scripts' digits. Anchored as a whole so a trailing newline fails.
const QRegularExpression &isoPattern()
{
    // Groups 1 to 3 are the date, 4 to 7 the hour, minute, second and fraction, 8 the whole zone,
    // 9 to 11 the offset's sign, hours and minutes. The parser reads them by number, so an added
    // capturing group shifts the later ones.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
        "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
        "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?")));
    return pattern;
}

int capturedInt(const QRegularExpressionMatch &match, int group)
{
    // An optional part that did not match counts as 0, so "2025-03-01T10" means 10:00:00.
    return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
}

} // namespace

namespace LegalTime {

std::optional<qint64> parseIso8601Micros(const QString &text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    const QDate date(capturedInt(match, 1), capturedInt(match, 2), capturedInt(match, 3));
    const int hour = capturedInt(match, 4);
    const int minute = capturedInt(match, 5);
    const int second = capturedInt(match, 6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // Padding on the right gives the digits their place value: "5" becomes 500000 and "1234567"
    // becomes 123456.
    const QString fraction = match.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 micros = fraction.toLongLong();

    QDateTime moment;
    if (match.capturedView(8).isEmpty()) {
        moment = QDateTime(date, QTime(hour, minute, second), Qt::LocalTime);
    } else if (match.capturedView(9).isEmpty()) {
        moment = QDateTime(date, QTime(hour, minute, second), QTimeZone::utc());
    } else {
        const int offsetHours = capturedInt(match, 10);
        const int offsetMinutes = capturedInt(match, 11);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        const int sign = match.capturedView(9) == QLatin1String("-") ? -1 : 1;
        // The offset is subtracted to reach UTC: +08:00 is 28800 seconds, so 10:00+08:00 becomes
        // 02:00 UTC.
        const int offset = sign * (offsetHours * 3600 + offsetMinutes * 60);
        // Applied by hand: a fixed-offset QTimeZone refuses offsets beyond 14 hours.
        moment = QDateTime(date, QTime(hour, minute, second), QTimeZone::utc()).addSecs(-offset);
    }
    if (!moment.isValid())
        return std::nullopt;
    return moment.toMSecsSinceEpoch() * 1000 + micros;
}

} // namespace LegalTime
