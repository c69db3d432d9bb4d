/*
 * Builds the short Chinese texts for a booking's day, time, party and length; day and clock both
 * go through companionShanghaiDate, so they agree.
 */
#include "api/companion/companion_service_formats.h"

#include "api/companion/companion_booking.h"

#include <chrono>

QDateTime companionShanghaiDate(const Instant &instant)
{
    return instant.toBeijing();
}

QString companionServiceDate(const std::optional<Instant> &instant)
{
    if (!instant)
        return QStringLiteral("日期待确认");
    // The day is taken after the shift: 16:30 UTC on 4 March is already "3月5日".
    const QDate day = companionShanghaiDate(*instant).date();
    return QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

QString companionServiceClock(const std::optional<Instant> &instant)
{
    if (!instant)
        return QStringLiteral("待确认");
    return companionShanghaiDate(*instant).time().toString(QStringLiteral("HH:mm"));
}

QString companionServicePeople(const CompanionBooking &booking)
{
    QString text = QString::number(booking.adults) + QStringLiteral("位成人");
    if (booking.children >= 1)
        text += QStringLiteral(" · ") + QString::number(booking.children) + QStringLiteral("位儿童");
    return text;
}

QString companionServiceHours(const CompanionBooking &booking)
{
    qint64 minutes = booking.durationMinutes;
    // Two known times override the stored duration, even when they give nothing printable: an end
    // before the start returns an empty text.
    if (booking.startAt && booking.endAt)
        minutes = std::chrono::duration_cast<std::chrono::minutes>(*booking.endAt - *booking.startAt).count();
    if (minutes < 1)
        return {};
    // Hours appear only when they are whole: 120 gives "2小时", 150 gives "150分钟".
    if (minutes % 60 != 0)
        return QString::number(minutes) + QStringLiteral("分钟");
    return QString::number(minutes / 60) + QStringLiteral("小时");
}
