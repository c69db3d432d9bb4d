#pragma once

#include <QProcess>
#include <QString>

namespace testsupport {

// A notification daemon of the desktop's own (dunst) on a session bus, drawing on an X server of its own
// (Xvfb), for runs that check the desktop notifications against a real daemon. Both stop with it.
class DesktopNotificationDaemon final {
public:
    explicit DesktopNotificationDaemon(const QString &busAddress);
    ~DesktopNotificationDaemon();

    // Whether dunst and Xvfb are installed on this machine.
    [[nodiscard]] static bool isAvailable();
    [[nodiscard]] bool isRunning() const { return m_running; }

    // How many notifications the daemon shows now.
    [[nodiscard]] int displayedCount() const;
    // The user clicks the newest notification (its default action).
    void clickNewest() const;
    // Saves the X screen with the daemon's notifications on it.
    bool saveScreen(const QString &path) const;

private:
    [[nodiscard]] QString runTool(const QString &program, const QStringList &arguments) const;

    QString m_busAddress;
    QString m_display;
    QProcess m_xserver;
    QProcess m_daemon;
    bool m_running = false;
};

} // namespace testsupport
