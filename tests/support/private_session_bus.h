#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace testsupport {

class FakeNotificationsAdaptor;

// A session bus of the test's own: a dbus-daemon started for it and stopped with it.
class PrivateSessionBus final {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();

    [[nodiscard]] bool isRunning() const { return !m_address.isEmpty(); }
    [[nodiscard]] QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// One notification the fake service was asked to show.
struct FakeNotification {
    uint id = 0;
    QString appName;
    uint replacesId = 0;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
};

// "org.freedesktop.Notifications" on the bus at an address, answering like a notification daemon: it records
// every Notify and emits ActionInvoked when the test clicks.
class FakeNotificationService final {
public:
    // Answers GetCapabilities with "actions", "body" and "sound", and the extra ones given ("body-markup").
    explicit FakeNotificationService(const QString &busAddress, const QStringList &extraCapabilities = {});
    ~FakeNotificationService();

    [[nodiscard]] bool isRegistered() const;
    [[nodiscard]] const QList<FakeNotification> &notifications() const;
    // The user clicks the notification (its default action, unless another is named).
    void click(uint id, const QString &action = QStringLiteral("default"));

private:
    std::unique_ptr<FakeNotificationsAdaptor> m_adaptor;
};

} // namespace testsupport
