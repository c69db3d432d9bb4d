#pragma once

#include <QMap>
#include <QString>

#include <functional>

// The counted events of the message center's guard work.
enum class C2cGuardDiagnostic {
    cacheRebuilt,
    cleanupCompleted,
    cleanupConversationFailed,
    cleanupHistoryFailed,
    cleanupPaused,
    persistenceFailed,
    syncFailed,
    syncSucceeded,
};

// "cacheRebuilt", "cleanupCompleted", ...: the name as written in the enumeration.
[[nodiscard]] QString c2cGuardDiagnosticName(C2cGuardDiagnostic event);

// Counters of the guard work of one session identity, each change logged as one JSON line. Logging never fails the
// caller.
class C2cGuardDiagnostics final {
public:
    using LogSink = std::function<void(const QString &line)>;

    // Without a sink, lines go to the "im.c2c_guard" log.
    explicit C2cGuardDiagnostics(LogSink sink = {});

    // Adds one and logs {"event": name, "count": new count}.
    void record(C2cGuardDiagnostic event);
    [[nodiscard]] int count(C2cGuardDiagnostic event) const;
    // A negative count is 0; only a change is stored and logged ({"event": "pendingJobs", "count": n}).
    void updatePending(int count);
    [[nodiscard]] int pendingJobs() const { return m_pendingJobs; }

private:
    void log(const QString &event, int count) const;

    LogSink m_sink;
    QMap<C2cGuardDiagnostic, int> m_counts;
    int m_pendingJobs = 0;
};
