/*
 * Turns the raw values of collection rows into short Chinese labels. The functions are independent
 * and share no state; the caller passes the current time in, so a label depends on its arguments
 * and, for dates, on the local time zone.
 */
#include "components/mine/mine_collection_text.h"

#include "models/chat/chat_group_summary.h"

#include <QDateTime>

#include <chrono>

namespace MineCollectionText {

QString timeLabel(const std::optional<Instant> &time, const Instant &now)
{
    using namespace std::chrono;
    if (!time)
        return QStringLiteral("刚刚");
    // A time ahead of now gives a negative span, skips the relative branches and ends at the date.
    const microseconds elapsed = now - *time;
    if (elapsed.count() >= 0) {
        if (elapsed < minutes(1))
            return QStringLiteral("刚刚");
        if (elapsed < hours(1))
            return QStringLiteral("%1 分钟前").arg(duration_cast<minutes>(elapsed).count());
        if (elapsed < hours(24))
            return QStringLiteral("%1 小时前").arg(duration_cast<hours>(elapsed).count());
        // Whole days are cut, not rounded: 47 hours gives 47 / 24 = 1, so "1 天前".
        if (elapsed < hours(24 * 7))
            return QStringLiteral("%1 天前").arg(duration_cast<hours>(elapsed).count() / 24);
    }
    return time->toLocalDateTime().toString(QStringLiteral("MM-dd"));
}

QString compactCount(qint64 count)
{
    if (count < 10000)
        return QString::number(count);
    // The quotient is rounded when formatted: 18600 gives 1.86 and then "1.9万".
    const double tenThousands = double(count) / 10000.0;
    return tenThousands < 10 ? QString::number(tenThousands, 'f', 1) + QStringLiteral("万")
                             : QString::number(tenThousands, 'f', 0) + QStringLiteral("万");
}

QString chatGroupSummaryMeta(const ChatGroupSummary &group)
{
    QString meta = QStringLiteral("成员：%1").arg(group.memberCount);
    if (group.joinedAt)
        meta += QStringLiteral(" · 加入：") + group.joinedAt->toLocalDateTime().toString(QStringLiteral("MM-dd HH:mm"));
    return meta;
}

QString postTypeLabel(const QString &postType)
{
    if (postType == QLatin1String("creator"))
        return QStringLiteral("创作");
    if (postType == QLatin1String("community"))
        return QStringLiteral("社区");
    return QStringLiteral("日常");
}

} // namespace MineCollectionText
