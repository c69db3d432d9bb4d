/*
 * Turns an optional instant into the short time text of a notice by counting local calendar days
 * between it and the caller's now, then taking the first form that fits.
 */
#include "components/notification/system_message_time.h"

#include <QStringList>

QString formatSystemMessageTime(const std::optional<Instant> &time, const QDateTime &now)
{
    if (!time)
        return {};
    const QDateTime local = time->toLocalDateTime();
    const QDate day = local.date();
    const QDate today = now.toLocalTime().date();
    // Counts calendar days, not hours: 23:59 seen two minutes later gives 1. A future day gives a
    // negative number and falls through to the date forms.
    const qint64 difference = day.daysTo(today);
    if (difference == 0)
        return local.toString(QStringLiteral("HH:mm"));
    if (difference == 1)
        return QStringLiteral("昨天");
    if (difference >= 2 && difference <= 6) {
        static const QStringList kWeekdays = {QStringLiteral("星期一"), QStringLiteral("星期二"),
            QStringLiteral("星期三"), QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"),
            QStringLiteral("星期日")};
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one.
        return kWeekdays.at(day.dayOfWeek() - 1);
    }
    if (day.year() == today.year())
        return QString::number(day.month()) + QStringLiteral("月") + QString::number(day.day()) + QStringLiteral("日");
    return QString::number(day.year()) + QLatin1Char('/') + QString::number(day.month()) + QLatin1Char('/')
        + QString::number(day.day());
}
