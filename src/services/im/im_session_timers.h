#pragma once

#include "async/shared_task.h"
#include "models/im/im_session.h"
#include "providers/ref.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class ImConnectionHost;

// The renewal of the chat login ticket: a new ticket fetched ten minutes before the held one expires (kept only
// while it is fresh for five more minutes and the credentials did not change meanwhile), and the forced re-login
// one second after the expiry, which may use that prefetched ticket.
class ImSessionTimers final : public QObject {
    Q_OBJECT

public:
    // `ref` reads the session repository; `clock` must outlive the timers.
    ImSessionTimers(ImConnectionHost &host, Ref ref, Clock &clock);
    ~ImSessionTimers() override;

    // Restarts both timers from the ticket's expiry; nothing when it has none or the connection may not go on.
    void schedule(const ImSession &ticket, qint64 generation);
    void cancel();

    // Takes the prefetched ticket out; gives it only while it is fresh for five minutes and, when a ticket is held,
    // belongs to the same app id and chat user.
    [[nodiscard]] std::optional<ImSession> takeFresh();
    void dropPrefetched() { m_prefetched.reset(); }
    [[nodiscard]] bool holdsPrefetched() const { return m_prefetched.has_value(); }
    // The prefetch in progress, if any.
    [[nodiscard]] const std::optional<SharedTask<void>> &runningPrefetch() const { return m_prefetch; }

    // The ticket is usable, has an expiry and is still valid `margin` from now.
    [[nodiscard]] static bool isFresh(
        const std::optional<ImSession> &ticket, std::chrono::seconds margin, const Clock &clock);

private:
    void prefetch(qint64 generation);
    [[nodiscard]] QCoro::Task<void> runPrefetch(
        qint64 generation, qint64 credentialEpoch, std::optional<ImSession> held, quint64 run);

    ImConnectionHost &m_host;
    Ref m_ref;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_prefetchTimer;
    std::unique_ptr<ClockTimer> m_reloginTimer;
    std::optional<SharedTask<void>> m_prefetch;
    quint64 m_prefetchRun = 0;
    std::optional<ImSession> m_prefetched;
};
