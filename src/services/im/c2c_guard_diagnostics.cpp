/*
 * Counts guard events in memory and writes each change as one compact JSON line. record() and
 * updatePending() store the new number first and then pass it with its name to log(), which
 * swallows whatever building the line or the sink throws, so the stored count stands even when
 * logging fails.
 */
#include "services/im/c2c_guard_diagnostics.h"

#include "platform/logging/named_log.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <algorithm>

QString c2cGuardDiagnosticName(C2cGuardDiagnostic event)
{
    switch (event) {
    case C2cGuardDiagnostic::cacheRebuilt:
        return QStringLiteral("cacheRebuilt");
    case C2cGuardDiagnostic::cleanupCompleted:
        return QStringLiteral("cleanupCompleted");
    case C2cGuardDiagnostic::cleanupConversationFailed:
        return QStringLiteral("cleanupConversationFailed");
    case C2cGuardDiagnostic::cleanupHistoryFailed:
        return QStringLiteral("cleanupHistoryFailed");
    case C2cGuardDiagnostic::cleanupPaused:
        return QStringLiteral("cleanupPaused");
    case C2cGuardDiagnostic::persistenceFailed:
        return QStringLiteral("persistenceFailed");
    case C2cGuardDiagnostic::syncFailed:
        return QStringLiteral("syncFailed");
    case C2cGuardDiagnostic::syncSucceeded:
        return QStringLiteral("syncSucceeded");
    }
    // Reached only by a value outside the enumeration, since the listed cases return above.
    // Leaving out a default branch lets the compiler warn when a new event has no name here.
    return QStringLiteral("unknown");
}

C2cGuardDiagnostics::C2cGuardDiagnostics(LogSink sink)
    : m_sink(std::move(sink))
{
    if (!m_sink)
        m_sink = [](const QString &line) { NamedLog::imC2cGuard().line(line); };
}

void C2cGuardDiagnostics::record(C2cGuardDiagnostic event)
{
    // An event not seen before reads as 0, so its first record stores and logs 1.
    const int next = m_counts.value(event, 0) + 1;
    m_counts.insert(event, next);
    log(c2cGuardDiagnosticName(event), next);
}

int C2cGuardDiagnostics::count(C2cGuardDiagnostic event) const
{
    return m_counts.value(event, 0);
}

void C2cGuardDiagnostics::updatePending(int count)
{
    // With 3 pending, another 3 is silent; -1 becomes 0, which is stored and logged, and a second
    // -1 is then silent.
    const int next = std::max(count, 0);
    if (next == m_pendingJobs)
        return;
    m_pendingJobs = next;
    log(QStringLiteral("pendingJobs"), next);
}

void C2cGuardDiagnostics::log(const QString &event, int count) const
{
    // Diagnostics must never break the guard work they describe.
    try {
        m_sink(JsonRead::dumpCompact(Json { { "event", JsonRead::toStd(event) }, { "count", count } }));
    } catch (...) {
    }
}
