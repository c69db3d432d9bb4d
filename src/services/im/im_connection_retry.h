#pragma once

#include <QObject>

#include <memory>

class Clock;
class ClockTimer;
class ImConnectionHost;

// The one scheduled retry of the chat connection: after 1, 3, 10, 30 and 60 seconds, five at most since the last
// success; after that the connection waits for an outside trigger. A retry that fires after it was cancelled, in
// the background or for an older generation does nothing.
class ImConnectionRetry final : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxRetries = 5;

    ImConnectionRetry(ImConnectionHost &host, Clock &clock);
    ~ImConnectionRetry() override;

    // Schedules the retry unless one is set, the connection may not retry now or five were used. When it fires it
    // runs the transport probe (inspectOnly) or a silent recovery.
    void schedule(bool forceRefresh, bool inspectOnly = false);
    void cancel();
    // Retries scheduled since the last success, connect, session change or foreground recovery.
    [[nodiscard]] int attempt() const { return m_attempt; }
    void resetAttempts() { m_attempt = 0; }

private:
    ImConnectionHost &m_host;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    int m_attempt = 0;
    qint64 m_token = 0;
};
