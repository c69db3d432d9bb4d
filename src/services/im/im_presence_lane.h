#pragma once

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class Clock;

// The one app-wide lane of user-status operations: they run one at a time, in the order of their run()
// calls, each starting at least kGap after the previous one ended. Unsubscriptions of ended watches are
// deferred to the lane and run at the start of a later turn, once the connection allows it.
class ImPresenceLane final {
public:
    using Operation = std::function<QCoro::Task<void>()>;
    using Test = std::function<bool()>;

    static constexpr std::chrono::milliseconds kGap { 300 };

    // `clock` must outlive the lane.
    explicit ImPresenceLane(Clock &clock);
    ~ImPresenceLane();
    ImPresenceLane(const ImPresenceLane &) = delete;
    ImPresenceLane &operator=(const ImPresenceLane &) = delete;

    // Gives the operation's own result or failure once its turn has run. Operations still waiting when
    // the lane goes fail with CancelledError.
    [[nodiscard]] QCoro::Task<void> run(Operation operation);

    // Queues a deferred operation: at each later turn it is dropped unrun once `current` fails (the session
    // it belongs to is gone), run once `ready` holds, and otherwise kept for a later turn. Its failure is
    // ignored.
    void release(Test current, Operation operation, Test ready);

    // Deferred operations not yet run or dropped.
    [[nodiscard]] int pendingReleases() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};
