#pragma once

#include <QString>
#include <QStringList>

// The last outcomes of message alerts with their UTC time, for the diagnostics report. In memory, kept by the
// container's diagnostics log (DiagnosticErrors::alerts()).
class MessageAlertDiagnostics final {
public:
    static constexpr qsizetype kMaxEntries = 10;

    // Read when an alert starts and handed back to record(), so an outcome of an earlier account is dropped.
    [[nodiscard]] qint64 epoch() const { return m_epoch; }
    // result is the outcome's name (playbackRequested, notConnected, ...).
    void record(const QString &result, qint64 epoch);
    // The entries joined by a line break, or "无近期提醒记录".
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QStringList entries() const { return m_entries; }
    void clear();

private:
    qint64 m_epoch = 0;
    QStringList m_entries;
};
