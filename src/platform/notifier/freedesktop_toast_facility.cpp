#include "platform/notifier/freedesktop_toast_facility.h"

#include "async/completer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

#include <stdexcept>

namespace {

constexpr QLatin1StringView kService("org.freedesktop.Notifications");
constexpr QLatin1StringView kPath("/org/freedesktop/Notifications");
constexpr QLatin1StringView kInterface("org.freedesktop.Notifications");
constexpr QLatin1StringView kDefaultAction("default");

// Sends one call and settles when its answer (or its failure) arrives; `onAnswer` sees the answer first, in the
// same turn of the event loop, before anything else the bus delivers after it.
QCoro::Task<QDBusMessage> callAsync(
    QDBusConnection connection, QDBusMessage message, std::function<void(const QDBusMessage &)> onAnswer = {})
{
    Completer<QDBusMessage> answered;
    auto *watcher = new QDBusPendingCallWatcher(
        connection.asyncCall(message, static_cast<int>(FreedesktopToastFacility::kCallTimeout.count())));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
        [answered, onAnswer = std::move(onAnswer)](QDBusPendingCallWatcher *call) mutable {
            const QDBusMessage reply = call->reply();
            if (onAnswer)
                onAnswer(reply);
            answered.complete(reply);
            call->deleteLater();
        });
    co_return co_await answered.future();
}

QDBusMessage notificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

} // namespace

struct FreedesktopToastFacility::Bus {
    QDBusConnection connection;
    // The name of a connection of this facility's own, closed with it; empty for the shared session bus.
    QString ownName;
};

namespace {

QString nextConnectionName()
{
    static int count = 0;
    return QStringLiteral("marovane-notifications-%1").arg(++count);
}

} // namespace

FreedesktopToastFacility::FreedesktopToastFacility(const QString &busAddress)
{
    if (busAddress.isEmpty()) {
        m_bus = std::make_unique<Bus>(Bus { QDBusConnection::sessionBus(), QString() });
    } else {
        const QString name = nextConnectionName();
        m_bus = std::make_unique<Bus>(Bus { QDBusConnection::connectToBus(busAddress, name), name });
    }
}

FreedesktopToastFacility::~FreedesktopToastFacility()
{
    if (m_subscribed) {
        m_bus->connection.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(onActionInvoked(uint, QString)));
    }
    if (!m_bus->ownName.isEmpty()) {
        const QString name = m_bus->ownName;
        m_bus.reset();
        QDBusConnection::disconnectFromBus(name);
    }
}

QCoro::Task<bool> FreedesktopToastFacility::initialise(ToastRegistration registration, ClickCallback onClick)
{
    const QPointer<FreedesktopToastFacility> self(this);
    if (!m_bus->connection.isConnected())
        co_return false;
    m_registration = std::move(registration);
    m_onClick = std::move(onClick);
    if (!m_subscribed) {
        m_subscribed = m_bus->connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
            SLOT(onActionInvoked(uint, QString)));
    }
    // A service that can be started on demand is started by this call; no answer means no service.
    const QDBusConnection connection = m_bus->connection;
    const QDBusMessage reply = co_await callAsync(connection, notificationsCall(QStringLiteral("GetServerInformation")));
    if (!self)
        co_return false;
    m_initialised = m_subscribed && reply.type() == QDBusMessage::ReplyMessage;
    if (!m_initialised)
        co_return false;
    // A service that reads markup in the body (and may load the pictures it names) is handed the body escaped:
    // a message's text is the sender's, shown as the characters it is.
    const QDBusMessage capabilities = co_await callAsync(connection, notificationsCall(QStringLiteral("GetCapabilities")));
    if (!self)
        co_return false;
    m_bodyMarkup = capabilities.type() == QDBusMessage::ReplyMessage && !capabilities.arguments().isEmpty()
        && capabilities.arguments().constFirst().toStringList().contains(QStringLiteral("body-markup"));
    co_return true;
}

QCoro::Task<void> FreedesktopToastFacility::show(ToastRequest request)
{
    const QPointer<FreedesktopToastFacility> self(this);
    if (!m_initialised)
        throw std::runtime_error("the notification service was not initialised");
    QVariantMap hints;
    hints.insert(QStringLiteral("suppress-sound"), request.silent);
    if (!request.silent)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("category"), QStringLiteral("im.received"));
    hints.insert(QStringLiteral("desktop-entry"), m_registration.applicationUserModelId);
    QDBusMessage notify = notificationsCall(QStringLiteral("Notify"));
    notify << m_registration.applicationName << m_serviceIds.value(request.id, 0u) << QString() << request.title
           << (m_bodyMarkup ? request.body.toHtmlEscaped() : request.body) << QStringList { kDefaultAction, request.title } << hints << -1;
    const QDBusConnection connection = m_bus->connection;
    // The notification's click may follow its answer at once: it is known before the answer is awaited.
    const auto remember = [self, id = request.id, launchArgument = request.launchArgument](const QDBusMessage &reply) {
        if (!self || reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return;
        const uint serviceId = reply.arguments().constFirst().toUInt();
        if (const auto previous = self->m_serviceIds.constFind(id); previous != self->m_serviceIds.constEnd())
            self->m_launchArguments.remove(previous.value());
        self->m_serviceIds.insert(id, serviceId);
        self->m_launchArguments.insert(serviceId, launchArgument);
    };
    const QDBusMessage reply = co_await callAsync(connection, notify, remember);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error(
            QString(QStringLiteral("the notification service refused the notification: ") + reply.errorMessage())
                .toStdString());
}

void FreedesktopToastFacility::onActionInvoked(uint serviceId, const QString &actionKey)
{
    if (actionKey != kDefaultAction || !m_onClick)
        return;
    const auto found = m_launchArguments.constFind(serviceId);
    if (found == m_launchArguments.constEnd())
        return;
    const ClickCallback onClick = m_onClick;
    onClick(found.value());
}
