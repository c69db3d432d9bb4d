/*
 * Words counts and ages for display; counts go straight to Text.
 */
#include "components/post/post_detail_labels.h"

#include "utils/instant.h"
#include "utils/text.h"

#include <chrono>

QString PostDetailLabels::compactCount(qint64 count)
{
    return Text::compactCount(count);
}

QString PostDetailLabels::timeLabel(const std::optional<Instant> &time, const Instant &now)
{
    using namespace std::chrono;
    if (!time)
        return QStringLiteral("刚刚");
    const auto elapsed = now - *time;
    // The cast truncates toward zero: 59 seconds give 0, and a future time gives 0 or less.
    const auto minutes = duration_cast<std::chrono::minutes>(elapsed).count();
    if (minutes < 1)
        return QStringLiteral("刚刚");
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("分钟前");
    // 150 minutes give 2 hours; 1440 give 24 hours, hence one day.
    const auto hours = minutes / 60;
    if (hours >= 24)
        return QString::number(hours / 24) + QStringLiteral("天前");
    return QString::number(hours) + QStringLiteral("小时前");
}
