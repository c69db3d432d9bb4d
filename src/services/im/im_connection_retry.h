#pragma once

#include <QObject>

#include <chrono>
#include <memory>
#include <vector>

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
    using Delays = std::vector<std::chrono::milliseconds>;

    // `delays` are waited before the first, second... retry, the last one for every later; the standard ones
    // unless given.
    ImConnectionRetry(ImConnectionHost &host, Clock &clock, Delays delays = {});
    ~ImConnectionRetry() override;

    // Schedules the retry unless one is set, the connection may not retry now or five were used. When it fires it
    // runs the transport probe (inspectOnly) or a silent recovery.
    void schedule(bool forceRefresh, bool inspectOnly = false);
    void cancel();
    // Retries scheduled since the last success, connect, session change or foreground recovery.
    [[nodiscard]] int attempt() const { return m_attempt; }
    void resetAttempts();
    // A retry was wanted after the five were used: the connection stays down until an outside trigger.
    [[nodiscard]] bool spent() const { return m_spent; }
    // An outside sign that the platform answers again (a REST request succeeded). With the retries spent and the
    // connection free to go on: a new count and one silent recovery, now. Otherwise nothing, so a burst of signs
    // starts one recovery at most, and none after sign-out, in the background or after a terminal failure.
    void resumeSpent();

private:
    ImConnectionHost &m_host;
    Clock &m_clock;
    Delays m_delays;
    std::unique_ptr<ClockTimer> m_timer;
    int m_attempt = 0;
    qint64 m_token = 0;
    bool m_spent = false;
};
