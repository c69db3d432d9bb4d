#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

class QWindow;

// Whether the application is in the foreground as users mean it: one of its windows can be seen. On the desktop
// the application turns inactive at every click into another program, and active again at every click back, so
// focus says nothing about having left. Only the platform's hidden and suspended states, or every window of the
// application minimised, count as the background; resumed() marks the return from there. Everything that runs
// again "when the application returns to the foreground" follows resumed(), nothing follows focus.
class AppForeground final : public QObject {
    Q_OBJECT

public:
    // How long window changes must rest before they count.
    static constexpr std::chrono::milliseconds kSettleTime { 100 };

    // The process's instance, made on first use; it follows the running QGuiApplication.
    [[nodiscard]] static AppForeground &instance();

    [[nodiscard]] bool isInForeground() const { return !m_background; }

    // The rule: the platform says hidden or suspended, or windows are minimised and none is shown otherwise.
    // No window at all (before the first one is shown) is not the background.
    [[nodiscard]] static bool isBackground(Qt::ApplicationState state, bool anyWindowMinimised, bool anyWindowShown);

    // Reads the application state and its windows again; every change Qt reports calls it once the changes
    // have settled for kSettleTime.
    void update();
    // Whether window changes are still resting before they are read.
    [[nodiscard]] bool isSettling() const { return m_settle.isActive(); }

Q_SIGNALS:
    // Back from the background (hidden, suspended or minimised); never for a mere change of focus.
    void resumed();
    void wentToBackground();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppForeground();

    bool m_background = false;
    QTimer m_settle;
};
