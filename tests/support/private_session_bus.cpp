/*
 * Starts a dbus-daemon and puts a recording notification service on it. The bus constructor blocks
 * until the daemon has printed its address; the service connects to that address, so the bus has
 * to exist first. D-Bus calls reach the adaptor's slots through the event loop, so notifications
 * are recorded only while events are processed. The public service class just forwards to the
 * adaptor, which keeps the D-Bus side out of the header.
 */
#include "support/private_session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>

namespace testsupport {

namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

PrivateSessionBus::PrivateSessionBus()
{
    // --nofork keeps the daemon as this QProcess's own child, so that terminate() reaches it, and
    // --print-address=1 writes the address to standard output, where it is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1") });
    if (!m_daemon.waitForStarted(10000))
        return;
    // Waits for a whole line, or for the daemon's exit. In the second case readLine() can come
    // back empty, and isRunning() is then false.
    while (!m_daemon.canReadLine() && m_daemon.state() == QProcess::Running)
        m_daemon.waitForReadyRead(10000);
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

// Exported as it stands: the class info names the interface, and the names and parameter types of
// the public slots form the D-Bus methods. Renaming a slot or changing its parameters, even the
// unused ones, breaks the calls of clients.
class FakeNotificationsAdaptor final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    FakeNotificationsAdaptor(const QString &address, QStringList extraCapabilities)
        : m_extraCapabilities(std::move(extraCapabilities))
        , m_name(QStringLiteral("fake-notifications-%1").arg(reinterpret_cast<quintptr>(this)))
        , m_connection(QDBusConnection::connectToBus(address, m_name))
    {
        // The object is registered before the service name, so a client that sees the name appear
        // finds the object already there.
        registered = m_connection.isConnected()
            && m_connection.registerObject(kNotificationsPath, this, QDBusConnection::ExportAllSlots)
            && m_connection.registerService(kNotificationsService);
    }
    ~FakeNotificationsAdaptor() override
    {
        if (registered) {
            m_connection.unregisterService(kNotificationsService);
            m_connection.unregisterObject(kNotificationsPath);
        }
        QDBusConnection::disconnectFromBus(m_name);
    }

    void click(uint id, const QString &action)
    {
        QDBusMessage signal
            = QDBusMessage::createSignal(kNotificationsPath, kNotificationsService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_connection.send(signal);
    }

    bool registered = false;
    QList<FakeNotification> notifications;

public Q_SLOTS:
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary,
        const QString &body, const QStringList &actions, const QVariantMap &hints, int)
    {
        // Ids start at 1 because a replacesId of 0 means a new notification. Two new ones get 1
        // and 2; one replacing 1 gets 1 again and leaves the counter at 3, yet is appended as a
        // third entry.
        const uint id = replacesId != 0 ? replacesId : m_nextId++;
        notifications.append(FakeNotification { id, appName, replacesId, summary, body, actions, hints });
        return id;
    }
    QStringList GetCapabilities()
    {
        return QStringList { QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("sound") } + m_extraCapabilities;
    }
    // The return value and the three reference parameters become the four output arguments of the
    // D-Bus reply, the returned name first.
    QString GetServerInformation(QString &vendor, QString &version, QString &protocolVersion)
    {
        vendor = QStringLiteral("MaroVane tests");
        version = QStringLiteral("1");
        protocolVersion = QStringLiteral("1.2");
        return QStringLiteral("fake-notifications");
    }
    void CloseNotification(uint) {}

private:
    QStringList m_extraCapabilities;
    QString m_name;
    // Declared after m_name, since members are initialised in this order and its initialiser reads
    // the name.
    QDBusConnection m_connection;
    uint m_nextId = 1;
};

FakeNotificationService::FakeNotificationService(const QString &busAddress, const QStringList &extraCapabilities)
    : m_adaptor(std::make_unique<FakeNotificationsAdaptor>(busAddress, extraCapabilities))
{
}

// Defined here, where the adaptor is a complete type, as the unique_ptr needs to delete it.
FakeNotificationService::~FakeNotificationService() = default;

bool FakeNotificationService::isRegistered() const
{
    return m_adaptor->registered;
}

const QList<FakeNotification> &FakeNotificationService::notifications() const
{
    return m_adaptor->notifications;
}

void FakeNotificationService::click(uint id, const QString &action)
{
    m_adaptor->click(id, action);
}

} // namespace testsupport

#include "private_session_bus.moc"
