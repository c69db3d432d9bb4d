#pragma once

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>

// Asks the start-up permissions once per lifetime, on the first drawn frame at which a signed-in user past
// profile completion has the window in front, then asks the push lifecycle for a pass. schedule() is called at
// creation, at every change of the session and at every return to the foreground; failures are ignored.
class TimPushStartupPermission final : public QObject {
    Q_OBJECT

public:
    struct Ports {
        // A signed-in session past profile completion, with the window in front (or its state not known yet).
        std::function<bool()> isReady;
        std::function<QCoro::Task<void>()> request;
        std::function<void()> afterRequest;
    };

    explicit TimPushStartupPermission(Ports ports);

    // Runs requestIfReady() once the event loop has turned, after the frame being drawn.
    void schedule();
    void requestIfReady();
    void dispose() { m_disposed = true; }

    [[nodiscard]] bool hasRequested() const { return m_requested; }

private:
    static QCoro::Task<void> run(QPointer<TimPushStartupPermission> self, std::function<QCoro::Task<void>()> request);

    Ports m_ports;
    bool m_disposed = false;
    bool m_requested = false;
};
