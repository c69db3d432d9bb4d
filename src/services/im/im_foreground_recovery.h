#pragma once

#include "async/single_flight.h"

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>

#include <functional>

class AppForeground;

// The chat connection's side of the app's lifecycle: whether the app is in the foreground, what leaving it stops,
// and the one check that runs when it comes back. A return while a check runs joins that check; the check is the
// owner's, and its failures end here, so a recovery never fails.
class ImForegroundRecovery final : public QObject {
    Q_OBJECT

public:
    struct Steps {
        // Called on every change between the foreground and the background.
        std::function<void(bool foreground)> changed;
        // Called before a new check starts (not when a return joins one).
        std::function<void()> restarting;
        std::function<QCoro::Task<void>()> check;
    };

    ImForegroundRecovery(AppForeground &lifecycle, Steps steps, QObject *parent = nullptr);

    [[nodiscard]] bool inForeground() const { return m_foreground; }
    // Back in the foreground: the check, or the one running; never fails.
    [[nodiscard]] QCoro::Task<void> recover();
    // Stops following the app's lifecycle.
    void detach();

private:
    void pause();
    [[nodiscard]] QCoro::Task<void> runCheck();

    Steps m_steps;
    bool m_foreground = true;
    SingleFlight<void> m_running;
    QMetaObject::Connection m_resumed;
    QMetaObject::Connection m_background;
};
