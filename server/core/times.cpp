/*
 * Converts between epoch milliseconds and ISO-8601 text at a fixed offset of eight hours.
 */
#include "core/times.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace times {

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString iso(qint64 epochMs)
{
    return QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone(8 * 3600)).toString(Qt::ISODateWithMs);
}

QString nowIso()
{
    return iso(nowMs());
}

std::optional<qint64> parseIso(const QString &text)
{
    const QDateTime parsed = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    // A text without a zone parses as local time and would mean another instant on another
    // machine.
    if (!parsed.isValid() || parsed.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return parsed.toMSecsSinceEpoch();
}

} // namespace times
