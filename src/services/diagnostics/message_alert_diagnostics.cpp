/*
 * Keeps a short rolling list of alert outcomes: record() appends a time-stamped line and trims
 * from the front, while clear() moves the epoch on so that outcomes still under way are dropped.
 */
#include "services/diagnostics/message_alert_diagnostics.h"

#include "utils/clock.h"

void MessageAlertDiagnostics::record(const QString &result, qint64 epoch)
{
    if (epoch != m_epoch)
        return;
    m_entries.append(Clock::system().now().toIsoUtc() + QLatin1Char(' ') + result);
    while (m_entries.size() > kMaxEntries)
        m_entries.removeFirst();
}

QString MessageAlertDiagnostics::summary() const
{
    return m_entries.isEmpty() ? QStringLiteral("无近期提醒记录") : m_entries.join(QLatin1Char('\n'));
}

void MessageAlertDiagnostics::clear()
{
    m_entries.clear();
    ++m_epoch;
}
