/*
 * Turns a post's time, counts and texts into the strings the creator page shows. The current time
 * is passed in, while calendar dates follow the machine's local time zone.
 */
#include "components/creator/creator_detail_labels.h"

#include "api/feed/feed_post.h"
#include "utils/instant.h"
#include "utils/text.h"

#include <QDateTime>

#include <chrono>

namespace CreatorDetailLabels {

QString timeLabel(const std::optional<Instant> &time, const Instant &now)
{
    using namespace std::chrono;
    if (!time)
        return QStringLiteral("刚刚");
    // The cast truncates toward zero and a future time gives zero or less, so both fall under the
    // first check.
    const qint64 minutes = duration_cast<std::chrono::minutes>(now - *time).count();
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QStringLiteral("%1分钟前").arg(minutes);
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QStringLiteral("%1小时前").arg(hours);
    // Goes by elapsed hours, not calendar days: 24 to 47 whole hours land here, so the day count
    // below starts at 2.
    if (hours < 48)
        return QStringLiteral("昨天");
    const qint64 days = hours / 24;
    if (days < 7)
        return QStringLiteral("%1天前").arg(days);
    const QDate date = time->toLocalDateTime().date();
    return QStringLiteral("%1月%2日").arg(date.month()).arg(date.day());
}

QString monthLabel(const std::optional<Instant> &date)
{
    if (!date)
        return QStringLiteral("待补充");
    const QDate local = date->toLocalDateTime().date();
    return QStringLiteral("%1.%2").arg(local.year()).arg(local.month(), 2, 10, QLatin1Char('0'));
}

QString compactCount(qint64 count)
{
    return Text::compactCount(count);
}

QString postText(const FeedPost &post)
{
    for (const QString *text : { &post.content, &post.contentPreview, &post.title }) {
        // Whitespace alone counts as text here and ends the search.
        if (!text->isEmpty())
            return *text;
    }
    return QStringLiteral("这个动态暂时没有文字内容");
}

} // namespace CreatorDetailLabels
