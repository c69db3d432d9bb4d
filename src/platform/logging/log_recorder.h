#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Test aid: while it lives, captures every line written to any NamedLog (whether or not the
// category is enabled for output), in order. Recorders may nest; each sees every line.
class LogRecorder final {
public:
    struct Entry {
        QString log; // the log's name, e.g. "auth.recovery"
        QString line;
        bool operator==(const Entry &) const = default;
    };

    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;

    // Lines of one log, in order.
    [[nodiscard]] QStringList lines(const QString &log) const;
    [[nodiscard]] QList<Entry> entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

    // Called by NamedLog for every line.
    static void record(const QString &log, const QString &line);

private:
    QList<Entry> m_entries;
};
