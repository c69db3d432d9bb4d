#pragma once

#include "async/single_flight.h"

#include <qcoro/qcorotask.h>

#include <memory>

class TimPushClient;

// Gives up the chat push binding once per process: the sign-out sequence and the chat identity clean-up both
// call clean(). Concurrent calls share one run; after a run succeeded later calls complete at once; a failure
// of the push client reaches every caller of that run and the next call tries again.
class TimPushCleanup final {
public:
    explicit TimPushCleanup(std::shared_ptr<TimPushClient> client);

    [[nodiscard]] QCoro::Task<void> clean();
    [[nodiscard]] bool isClean() const { return m_state->clean; }

private:
    struct State {
        std::shared_ptr<TimPushClient> client;
        bool clean = false;
    };

    static QCoro::Task<void> unregisterOnce(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    SingleFlight<void> m_run;
};
