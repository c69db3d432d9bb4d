/*
 * Copies each recorded line to every living recorder through a process-wide list. The constructor
 * joins the list and the destructor leaves it, so it keeps no pointer to a destroyed recorder.
 */
#include "platform/logging/log_recorder.h"

namespace {

QList<LogRecorder *> &activeRecorders()
{
    static QList<LogRecorder *> recorders;
    return recorders;
}

} // namespace

LogRecorder::LogRecorder()
{
    activeRecorders().append(this);
}

LogRecorder::~LogRecorder()
{
    activeRecorders().removeOne(this);
}

QStringList LogRecorder::lines(const QString &log) const
{
    QStringList result;
    for (const Entry &entry : m_entries) {
        if (entry.log == log)
            result.append(entry.line);
    }
    return result;
}

void LogRecorder::record(const QString &log, const QString &line)
{
    for (LogRecorder *recorder : activeRecorders())
        recorder->m_entries.append(Entry { log, line });
}
