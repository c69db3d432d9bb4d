#include "services/diagnostics/message_alert_diagnostics.h"

#include "utils/clock.h"

namespace {

struct AlertState {
    qint64 epoch = 0;
    QStringList entries;
};

AlertState &alertState()
{
    static AlertState instance;
    return instance;
}

} // namespace

qint64 MessageAlertDiagnostics::epoch()
{
    return alertState().epoch;
}

void MessageAlertDiagnostics::record(const QString &result, qint64 epoch)
{
    auto &alerts = alertState();
    if (epoch != alerts.epoch)
        return;
    alerts.entries.append(Clock::system().now().toIsoUtc() + QLatin1Char(' ') + result);
    while (alerts.entries.size() > kMaxEntries)
        alerts.entries.removeFirst();
}

QString MessageAlertDiagnostics::summary()
{
    const auto &entries = alertState().entries;
    return entries.isEmpty() ? QStringLiteral("无近期提醒记录") : entries.join(QLatin1Char('\n'));
}

QStringList MessageAlertDiagnostics::entries()
{
    return alertState().entries;
}

void MessageAlertDiagnostics::clear()
{
    alertState().entries.clear();
    ++alertState().epoch;
}
