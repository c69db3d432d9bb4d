/*
 * Runs queued asynchronous operations one at a time with a pause after each. run() queues a turn
 * and pumps; the pump starts the front turn when no turn is busy and the gap timer is idle. A turn
 * drains the deferred releases, runs its own operation and starts the gap, whose timeout pumps
 * again. All of this works on one State, held by shared pointer so that a suspended turn can still
 * finish once the lane is gone.
 */
#include "services/im/im_presence_lane.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "async/event_loop.h"
#include "async/fire_and_forget.h"
#include "utils/clock.h"

#include <deque>
#include <vector>

namespace {

struct PresenceLaneTurn final {
    ImPresenceLane::Operation operation;
    Completer<void> done;
};

struct PresenceLaneRelease final {
    ImPresenceLane::Test current;
    ImPresenceLane::Operation operation;
    ImPresenceLane::Test ready;
};

} // namespace

// Shared with the running turn, which may outlive the lane.
struct ImPresenceLane::State final {
    std::unique_ptr<ClockTimer> gap;
    std::deque<PresenceLaneTurn> waiting;
    std::vector<std::shared_ptr<PresenceLaneRelease>> releases;
    bool busy = false;
    bool closed = false;
};

namespace {

void pumpPresenceLane(const std::shared_ptr<ImPresenceLane::State> &state);

QCoro::Task<void> drainPresenceReleases(std::shared_ptr<ImPresenceLane::State> state)
{
    // The loop waits on operations, and release() may append to the list meanwhile, so it walks a
    // copy. Records added during the drain are left for a later turn.
    const auto snapshot = state->releases;
    for (const auto &record : snapshot) {
        if (state->closed)
            co_return;
        if (!record->current()) {
            std::erase(state->releases, record);
            continue;
        }
        if (!record->ready())
            continue;
        // Taken off the list before it runs, so neither a failure nor a long wait can make it run
        // twice. The snapshot still owns the record and with it whatever the operation captured.
        std::erase(state->releases, record);
        try {
            auto running = record->operation();
            co_await std::move(running);
        } catch (...) {
            // A failed unsubscription changes nothing the user sees.
        }
    }
}

QCoro::Task<void> runPresenceTurn(std::shared_ptr<ImPresenceLane::State> state, PresenceLaneTurn turn)
{
    // A turn never starts inside run(): whoever queued it finishes first, and the scope has heard of the
    // session and connection changes that caused it.
    auto later = afterCurrentEvent();
    co_await std::move(later);
    std::exception_ptr error;
    try {
        if (state->closed)
            throw CancelledError(QStringLiteral("presence lane destroyed"));
        auto draining = drainPresenceReleases(state);
        co_await std::move(draining);
        // Turns queued by release() carry no operation and only drain.
        if (turn.operation) {
            auto running = turn.operation();
            co_await std::move(running);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // The gap is started before the outcome is delivered, after failures too. A caller that calls
    // run() as soon as it resumes therefore finds the timer active and waits: a turn ending at
    // 1000 ms lets the next one start at 1300 ms at the earliest.
    state->busy = false;
    if (!state->closed)
        state->gap->start(ImPresenceLane::kGap, true);
    if (error)
        turn.done.fail(error);
    else
        turn.done.complete();
}

void pumpPresenceLane(const std::shared_ptr<ImPresenceLane::State> &state)
{
    // Nothing is lost by returning here: a busy turn ends by starting the gap, the gap's timeout
    // pumps again, and an empty queue is pumped by the next run().
    if (state->closed || state->busy || state->gap->isActive() || state->waiting.empty())
        return;
    state->busy = true;
    PresenceLaneTurn turn = std::move(state->waiting.front());
    state->waiting.pop_front();
    fireAndForget(runPresenceTurn(state, std::move(turn)), [](std::exception_ptr) {});
}

} // namespace

ImPresenceLane::ImPresenceLane(Clock &clock)
    : m_state(std::make_shared<State>())
{
    m_state->gap = clock.createTimer();
    // State owns the timer, so a strong pointer in the timer's own connection would form a cycle
    // and keep both alive.
    const std::weak_ptr<State> weak = m_state;
    QObject::connect(m_state->gap.get(), &ClockTimer::timeout, m_state->gap.get(), [weak]() {
        if (const auto state = weak.lock())
            pumpPresenceLane(state);
    });
}

ImPresenceLane::~ImPresenceLane()
{
    // A turn that is still running reads this flag when it resumes: it starts no further release
    // and leaves the gap stopped.
    m_state->closed = true;
    m_state->gap->stop();
    // Dropping the waiting turns' completers fails their callers with CancelledError.
    m_state->waiting.clear();
    m_state->releases.clear();
}

QCoro::Task<void> ImPresenceLane::run(Operation operation)
{
    PresenceLaneTurn turn { std::move(operation), {} };
    // Copied before the turn moves into the queue; the turn settles its own copy and this one
    // supplies the future.
    const Completer<void> done = turn.done;
    m_state->waiting.push_back(std::move(turn));
    pumpPresenceLane(m_state);
    return done.future();
}

void ImPresenceLane::release(Test current, Operation operation, Test ready)
{
    m_state->releases.push_back(std::make_shared<PresenceLaneRelease>(
        PresenceLaneRelease { std::move(current), std::move(operation), std::move(ready) }));
    // Gives the record a turn even if nobody else calls run(). If it is current but not ready in
    // that turn, it stays listed until some other call brings another turn.
    fireAndForget(run({}), [](std::exception_ptr) {});
}

int ImPresenceLane::pendingReleases() const
{
    return static_cast<int>(m_state->releases.size());
}
