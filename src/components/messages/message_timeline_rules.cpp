/*
 * Decides where the timeline puts time dividers, which messages join into one run, and how times,
 * sizes, voice lengths and image shapes are shown. The overloads that take a time zone turn the
 * send times into calendar dates and pass them to the overloads that take dates, which hold the
 * actual rules. The run rule asks the divider rule in turn, so a divider ends a run. The functions
 * keep no state, and the current time comes in as an argument.
 */
#include "components/messages/message_timeline_rules.h"

#include "models/im/im_message.h"

#include <QDateTime>

#include <algorithm>

namespace {

constexpr qint64 kTimelineMicrosPerMinute = 60'000'000;
constexpr qint64 kTimelineDividerMinutes = 5;
// 300 seconds, as long as the five minutes of the divider rule. A gap of exactly this length
// passes the run's own limit but still gets a divider, so it ends the run.
constexpr qint64 kTimelineRunMicros = 300'000'000;
constexpr qint64 kTimelineKilobyte = 1024;
constexpr qint64 kTimelineMegabyte = 1024 * 1024;
constexpr qreal kTimelineMinImageRatio = 0.62;
constexpr qreal kTimelineMaxImageRatio = 1.45;
constexpr qreal kTimelineDefaultImageRatio = 0.82;

QDateTime timelineZoned(Instant time, const QTimeZone &zone)
{
    return time.toDateTime().toTimeZone(zone);
}

// Such a message stands alone: the run rule refuses it as the earlier and as the later message.
bool timelineIsBreak(const ImMessage &message)
{
    return message.visibility != ImMessageVisibility::Normal || message.kind == ImMessageKind::System;
}

} // namespace

namespace MessageTimelineRules {

QDate localDate(Instant time, const QTimeZone &zone)
{
    return timelineZoned(time, zone).date();
}

bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &message, const QTimeZone &zone)
{
    // Without a predecessor the first date stays null; the rule returns before it compares dates
    // then.
    return shouldShowMessageTime(previous, message, previous ? localDate(previous->sentAt, zone) : QDate(),
        localDate(message.sentAt, zone));
}

bool isContinuationMessage(const ImMessage *previous, const ImMessage &message, const QTimeZone &zone)
{
    return isContinuationMessage(previous, message, previous ? localDate(previous->sentAt, zone) : QDate(),
        localDate(message.sentAt, zone));
}

bool shouldShowMessageTime(const ImMessage *previous, const ImMessage &message, QDate before, QDate at)
{
    // Another calendar date always has one. The dates are compared whole: asking a QDate for its year, month
    // or day works out the calendar every time, which a long history pays once a message.
    if (!previous || before != at)
        return true;
    // Whole minutes truncated toward zero: a message older than its predecessor gets no divider that day.
    const qint64 minutes = (message.sentAt - previous->sentAt).count() / kTimelineMicrosPerMinute;
    // A gap of 299 s gives 4 whole minutes and no divider, 300 s gives 5 and a divider.
    return minutes >= kTimelineDividerMinutes;
}

bool isContinuationMessage(const ImMessage *previous, const ImMessage &message, QDate before, QDate at)
{
    // The times first: most neighbours are told apart by them before their texts are compared.
    if (!previous || previous->isMine != message.isMine || timelineIsBreak(*previous) || timelineIsBreak(message))
        return false;
    // A message older than its predecessor ends the run here, though on the same day it gets no
    // divider.
    if (message.sentAt < previous->sentAt || (message.sentAt - previous->sentAt).count() > kTimelineRunMicros
        || shouldShowMessageTime(previous, message, before, at))
        return false;
    if (!(previous->conversationKey == message.conversationKey))
        return false;
    const QString previousSender = previous->senderId.trimmed();
    const QString sender = message.senderId.trimmed();
    if (message.isMine) {
        // Local copies of my sends may carry no sender.
        if (previousSender != sender && !previousSender.isEmpty() && !sender.isEmpty())
            return false;
    } else if (sender.isEmpty() || previousSender != sender) {
        // For others' messages an empty sender matches nothing, not even another empty one, so
        // messages without a known sender are not joined.
        return false;
    }
    return true;
}

QString formatMessageTime(Instant time, Instant now, const QTimeZone &zone)
{
    const QDateTime at = timelineZoned(time, zone);
    // Today is taken in the same zone as the message, so both dates change at the same midnight.
    const QDate today = timelineZoned(now, zone).date();
    const int hour = at.time().hour();
    // Hours 0 and 12 both show as 12: 00:05 reads 12:05 in the morning, 13:05 reads 1:05 in the
    // afternoon.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    const QString clock = (hour <= 11 ? QStringLiteral("上午 ") : QStringLiteral("下午 ")) + QString::number(clockHour)
        + QLatin1Char(':') + QStringLiteral("%1").arg(at.time().minute(), 2, 10, QLatin1Char('0'));
    const QDate date = at.date();
    if (date == today)
        return clock;
    const QString monthDay = QStringLiteral("%1月%2日 ").arg(date.month()).arg(date.day());
    if (date.year() == today.year())
        return monthDay + clock;
    return QStringLiteral("%1年").arg(date.year()) + monthDay + clock;
}

QString formatBytes(std::optional<qint64> bytes)
{
    // A missing size counts as 0, and 0 or less is shown as unknown.
    const qint64 size = bytes.value_or(0);
    if (size < 1)
        return QStringLiteral("未知大小");
    if (size < kTimelineKilobyte)
        return QString::number(size) + QStringLiteral(" B");
    if (size >= kTimelineMegabyte)
        return QString::number(double(size) / double(kTimelineMegabyte), 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(size) / double(kTimelineKilobyte), 'f', 1) + QStringLiteral(" KB");
}

QString formatVoiceSeconds(qint64 seconds)
{
    const qint64 whole = std::max<qint64>(0, seconds);
    return QString::number(whole / 60) + QLatin1Char(':') + QStringLiteral("%1").arg(whole % 60, 2, 10, QLatin1Char('0'));
}

qreal imageAspectRatio(const ImImageContent &image)
{
    // Both sides must be known and at least 1, which also keeps the division from meeting a zero.
    // 1600 by 900 is 1.78 and becomes 1.45; 400 by 1000 is 0.4 and becomes 0.62.
    if (image.width && image.height && *image.width >= 1 && *image.height >= 1)
        return std::clamp(qreal(*image.width) / qreal(*image.height), kTimelineMinImageRatio, kTimelineMaxImageRatio);
    return kTimelineDefaultImageRatio;
}

} // namespace MessageTimelineRules
