/*
 * Turns optional instants and amounts in fen into display text.
 */
#include "components/companion/companion_formats.h"

QString companionTime(const std::optional<Instant> &instant)
{
    if (!instant)
        return QStringLiteral("待确认");
    return instant->toBeijing().toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral("（北京时间）");
}

QString companionMoney(qint64 minor)
{
    const bool negative = minor < 0;
    // Negating as unsigned also works for the lowest qint64, whose positive value would overflow.
    // -150 gives 150, split into 1 and 50.
    const quint64 magnitude = negative ? 0ULL - quint64(minor) : quint64(minor);
    return QStringLiteral("¥") + (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.'
        + QStringLiteral("%1").arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}
