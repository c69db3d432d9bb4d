/*
 * Brings up an Xvfb display and a dunst process tied to a given session bus, and drives them for
 * tests. The constructor does everything in sequence and returns at the first step that fails,
 * which leaves isRunning() false. Afterwards the queries and the click run short-lived
 * command-line tools with the same display and bus address as the daemon.
 */
#include "support/desktop_notification_daemon.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QStandardPaths>

namespace testsupport {

namespace {

const QString kNotificationsName = QStringLiteral("org.freedesktop.Notifications");

// Asks politely first and kills only after five seconds. When the first wait succeeds, the last
// one has nothing left to wait for.
void stopProcess(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

} // namespace

// dunstctl is required as well, because displayedCount() and clickNewest() work through it.
bool DesktopNotificationDaemon::isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dunst")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("dunstctl")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty();
}

DesktopNotificationDaemon::DesktopNotificationDaemon(const QString &busAddress)
    : m_busAddress(busAddress)
{
    if (!isAvailable())
        return;
    // Xvfb writes the display it took to the descriptor it is given.
    m_xserver.setProcessChannelMode(QProcess::SeparateChannels);
    // Descriptor 1 is standard output, which readLine() reads below; separate channels keep error
    // output from mixing with the number.
    m_xserver.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!m_xserver.waitForStarted(10000))
        return;
    // Data can arrive before a whole line does, hence the loop. It also ends when Xvfb exits, and
    // the number is then usually empty.
    while (!m_xserver.canReadLine() && m_xserver.state() == QProcess::Running)
        m_xserver.waitForReadyRead(10000);
    const QString number = QString::fromUtf8(m_xserver.readLine()).trimmed();
    if (number.isEmpty())
        return;
    m_display = QLatin1Char(':') + number;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    // With this variable inherited, dunst could draw on the developer's Wayland session instead of
    // the Xvfb display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start(QStringLiteral("dunst"), {});
    if (!m_daemon.waitForStarted(10000))
        return;

    const QString connectionName = QStringLiteral("notification-daemon-watch");
    {
        // The inner block destroys this connection object before disconnectFromBus() is called for
        // its name.
        QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connectionName);
        const QDeadlineTimer deadline(10000);
        while (bus.isConnected() && !deadline.hasExpired() && m_daemon.state() == QProcess::Running) {
            if (bus.interface()->isServiceRegistered(kNotificationsName).value()) {
                m_running = true;
                break;
            }
            // Serves as a 50 ms pause between polls that ends early if dunst exits.
            m_daemon.waitForFinished(50);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

DesktopNotificationDaemon::~DesktopNotificationDaemon()
{
    // The daemon is a client of the X server, so it goes first.
    stopProcess(m_daemon);
    stopProcess(m_xserver);
}

QString DesktopNotificationDaemon::runTool(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_busAddress);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // A tool that cannot start or takes over ten seconds gives an empty string; the exit code is
    // not looked at.
    if (!tool.waitForFinished(10000))
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

int DesktopNotificationDaemon::displayedCount() const
{
    bool ok = false;
    // Empty output does not parse as a number, so a failed call gives -1 and stays distinct from a
    // real count of 0.
    const int count = runTool(QStringLiteral("dunstctl"), { QStringLiteral("count"), QStringLiteral("displayed") }).toInt(&ok);
    return ok ? count : -1;
}

void DesktopNotificationDaemon::clickNewest() const
{
    (void)runTool(QStringLiteral("dunstctl"), { QStringLiteral("action"), QStringLiteral("0") });
}

bool DesktopNotificationDaemon::saveScreen(const QString &path) const
{
    // `import` is not part of isAvailable(), so it is looked up here.
    if (QStandardPaths::findExecutable(QStringLiteral("import")).isEmpty())
        return false;
    (void)runTool(QStringLiteral("import"), { QStringLiteral("-window"), QStringLiteral("root"), path });
    return true;
}

} // namespace testsupport
