#pragma once

#include "async/single_flight.h"

#include <qcoro/qcorotask.h>

#include <functional>

// The chat connection's login attempts: the one in flight, what it was started for, and the login epoch that
// marks which attempt (login or hard reset) is the current one. A caller that comes while an attempt runs joins
// it unless the attempt no longer fits what the caller needs (another session or credential, or a caller that asks
// for a new ticket where the running one may use an old or a prefetched one); then it waits for the attempt to end
// and starts its own.
class ImLoginAttempts final {
public:
    // What an attempt was started for.
    struct Request {
        qint64 generation = 0;
        qint64 credentialEpoch = 0;
        bool forceRefresh = false;
        bool recovery = false;
        bool allowPrefetched = false;
    };
    using Attempt = std::function<QCoro::Task<void>(qint64 loginEpoch)>;

    [[nodiscard]] bool running() const { return m_login.isRunning(); }
    // Whether the attempt in flight was started for `generation`.
    [[nodiscard]] bool runsFor(qint64 generation) const { return running() && m_running.generation == generation; }
    // Whether a caller asking for `request` must not join the attempt in flight.
    [[nodiscard]] bool mustRestartFor(const Request &request) const;
    // Starts `attempt` under a new login epoch; a caller while it runs joins it.
    [[nodiscard]] QCoro::Task<void> start(const Request &request, Attempt attempt);
    // Waits for the attempt in flight; at once when none runs.
    [[nodiscard]] QCoro::Task<void> join();

    // The current login epoch; a new one makes every attempt started under an older one stale.
    [[nodiscard]] qint64 epoch() const { return m_epoch; }
    qint64 renewEpoch() { return ++m_epoch; }

private:
    SingleFlight<void> m_login;
    Request m_running;
    qint64 m_epoch = 0;
};
