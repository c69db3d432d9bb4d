#pragma once

#include <QString>
#include <QStringList>

// The last outcomes of message alerts with their UTC time, for the diagnostics report. Process-wide, in memory.
class MessageAlertDiagnostics final {
public:
    static constexpr qsizetype kMaxEntries = 10;

    MessageAlertDiagnostics() = delete;

    // Read when an alert starts and handed back to record(), so an outcome of an earlier account is dropped.
    [[nodiscard]] static qint64 epoch();
    // result is the outcome's name (playbackRequested, notConnected, ...).
    static void record(const QString &result, qint64 epoch);
    // The entries joined by a line break, or "无近期提醒记录".
    [[nodiscard]] static QString summary();
    [[nodiscard]] static QStringList entries();
    static void clear();
};
