#include "core/fault_plan.h"

#include <QFile>
#include <QStringList>

#include <cstdio>

FaultPlan::FaultPlan(QString file)
    : m_file(std::move(file))
{
}

void FaultPlan::arm(const QString &point, const QString &value)
{
    m_armed[point].append(value);
}

std::optional<QString> FaultPlan::take(const QString &point)
{
    takeFile();
    const auto found = m_armed.find(point);
    if (found == m_armed.end() || found->isEmpty())
        return std::nullopt;
    QString value = found->takeFirst();
    std::printf("fault %s%s%s\n", qPrintable(point), value.isEmpty() ? "" : "=", qPrintable(value));
    std::fflush(stdout);
    return value;
}

void FaultPlan::takeFile()
{
    if (m_file.isEmpty() || !QFile::exists(m_file))
        return;
    // Moved aside before it is read, so a file written meanwhile waits for the next request.
    const QString taken = m_file + QStringLiteral(".taken");
    QFile::remove(taken);
    if (!QFile::rename(m_file, taken))
        return;
    QFile file(taken);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    QFile::remove(taken);
    for (const QString &line : lines) {
        const QString rule = line.trimmed();
        if (rule.isEmpty() || rule.startsWith(QLatin1Char('#')))
            continue;
        // The value follows the last "=", so a route pattern may not hold one; a point without "=" has none.
        const qsizetype equals = rule.lastIndexOf(QLatin1Char('='));
        if (equals < 0)
            arm(rule);
        else
            arm(rule.left(equals).trimmed(), rule.mid(equals + 1).trimmed());
    }
}
