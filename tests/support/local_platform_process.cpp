/*
 * Runs the server executable as a child process and learns from what it prints whether it listens
 * and where. The output gathers in m_output, which start() searches for the listening line and
 * lastSmsCode() for codes. The port found is kept and passed to the next start, and the temporary
 * folder lives as long as the object, so both outlast a kill().
 */
#include "support/local_platform_process.h"

#include "support/local_platform_paths.h"
#include "support/run_task.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

namespace testsupport {
namespace {

QString certificateFile()
{
    return QStringLiteral(MAROVANE_TEST_PLATFORM_TLS_DIR "/cert.pem");
}

QString keyFile()
{
    return QStringLiteral(MAROVANE_TEST_PLATFORM_TLS_DIR "/key.pem");
}

} // namespace

LocalPlatformProcess::LocalPlatformProcess() = default;

LocalPlatformProcess::~LocalPlatformProcess()
{
    // This runs before the members are destroyed, so the process is killed before m_dir removes
    // its folder.
    kill();
}

QByteArray LocalPlatformProcess::certificatePem()
{
    QFile file(certificateFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool LocalPlatformProcess::start(int latencyMs)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--data"), m_dir.path(),
        QStringLiteral("--tls-cert"), certificateFile(), QStringLiteral("--tls-key"), keyFile()};
    if (!m_requestLog)
        arguments << QStringLiteral("--quiet");
    if (latencyMs > 0)
        arguments << QStringLiteral("--latency") << QString::number(latencyMs);
    m_process->start(QStringLiteral(MAROVANE_TEST_SERVER_EXECUTABLE), arguments);
    static const QRegularExpression listening(QStringLiteral("listening (https://127\\.0\\.0\\.1:(\\d+))"));
    QRegularExpressionMatch match;
    try {
        runUntil([&] {
            m_output += m_process->readAll();
            match = listening.match(QString::fromUtf8(m_output));
            // A process that has ended stops the wait too, so a server that fails at once does not
            // cost the full 120 seconds.
            return match.hasMatch() || m_process->state() == QProcess::NotRunning;
        }, std::chrono::seconds(120));
    } catch (const TimedOut &) {
    }
    if (!match.hasMatch()) {
        m_error = QStringLiteral("the local platform did not start: ") + QString::fromUtf8(m_output);
        return false;
    }
    m_origin = match.captured(1);
    m_port = static_cast<quint16>(match.captured(2).toUInt());
    return true;
}

void LocalPlatformProcess::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(5000);
    // Takes what was printed before the end, which would go with the QProcess; output() can still
    // return it afterwards.
    m_output += m_process->readAll();
    m_process.reset();
}

bool LocalPlatformProcess::restart(int latencyMs)
{
    kill();
    // start() matches against the whole of m_output, so the previous run's listening line would
    // pass for the new one's before the new process listens.
    m_output.clear();
    return start(latencyMs);
}

QString LocalPlatformProcess::chatEndpoint() const
{
    QString endpoint = m_origin;
    endpoint.replace(QStringLiteral("https://"), QStringLiteral("wss://"));
    return endpoint + QStringLiteral("/im/socket");
}

QByteArray LocalPlatformProcess::output()
{
    if (m_process)
        m_output += m_process->readAll();
    return m_output;
}

QString LocalPlatformProcess::lastSmsCode(const QString &phone)
{
    // The phone is escaped because a leading "+" would otherwise act as a regex operator.
    const QRegularExpression code(QStringLiteral("短信验证码 %1 \\S+: (\\d{6})").arg(QRegularExpression::escape(phone)));
    // Matches come in printed order, so the latest code wins; with none the result is empty.
    QString last;
    QRegularExpressionMatchIterator it = code.globalMatch(QString::fromUtf8(output()));
    while (it.hasNext())
        last = it.next().captured(1);
    return last;
}

bool LocalPlatformProcess::armFaults(const QStringList &rules) const
{
    // QSaveFile writes to a temporary file and renames it in commit(), so a reader finds the old
    // rules or the new ones, not half a file. Each call replaces the rules of the one before.
    QSaveFile file(dataDir() + QStringLiteral("/faults"));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((rules.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    return file.commit();
}

} // namespace testsupport
