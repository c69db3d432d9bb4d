/*
 * Runs the reads of one membership resource and keeps their result in a State shared with the
 * running coroutine, so a read can end after the task object is gone. readValue answers from
 * memory, joins the running read or starts drainMembershipReads, which loads, checks that session
 * and generation still hold, then stores the value and completes the waiting callers. Neither
 * invalidate nor dispose cancels a running load; they only make its answer count for nothing.
 */
#include "stores/membership/membership_refresh_task_base.h"

#include "async/completer.h"
#include "utils/client_error.h"
#include "utils/clock.h"

#include <algorithm>
#include <utility>
#include <vector>

struct MembershipRefreshTaskBase::State {
    std::function<bool()> isCurrent;
    Load load;
    MaxAge maxAge;
    Same same;
    Clock *clock = nullptr;

    Value value;
    std::exception_ptr error;
    bool valid = false;
    std::optional<std::chrono::microseconds> loadStartedAt;
    std::optional<Completer<Value>> inFlight;
    // The run that owns inFlight, so an outdated coroutine can tell that the slot now belongs to a
    // newer read.
    quint64 inFlightRun = 0;
    quint64 lastRun = 0;
    bool rerunRequested = false;
    bool disposed = false;
    qint64 readGeneration = 0;
    std::vector<std::pair<quint64, std::function<void()>>> listeners;
    quint64 lastListener = 0;

    // Not disposed and still the owner's session; disposal is tested first, so a gone owner is never asked.
    [[nodiscard]] bool live() const { return !disposed && isCurrent && isCurrent(); }

    // Walks a copy, because a listener may add or remove listeners. Each id is looked up again in
    // the real list, so one removed by an earlier listener is not called, and disposal ends the
    // walk.
    void notify()
    {
        const auto snapshot = listeners;
        for (const auto &[id, listener] : snapshot) {
            if (disposed)
                return;
            const bool stillThere = std::any_of(
                listeners.begin(), listeners.end(), [id = id](const auto &entry) { return entry.first == id; });
            if (stillThere)
                listener();
        }
    }
};

namespace {

using MembershipTaskState = MembershipRefreshTaskBase::State;

std::exception_ptr membershipReadInvalidated()
{
    return std::make_exception_ptr(ClientError::membershipState(QStringLiteral("Membership read invalidated")));
}

// The failure is recorded only while the read still counts, but the result fails in either case,
// or its callers would wait forever. The stored value stays, so an older answer can still be
// served.
void failMembershipRead(MembershipTaskState &state, qint64 generation, Completer<MembershipRefreshTaskBase::Value> &result,
    std::exception_ptr failure)
{
    if (state.live() && state.readGeneration == generation) {
        state.valid = false;
        state.error = failure;
    }
    result.fail(failure);
}

void storeMembershipValue(MembershipTaskState &state, MembershipRefreshTaskBase::Value next, std::chrono::microseconds startedAt)
{
    // With nothing stored the value counts as changed, so the comparison never gets a null
    // previous value.
    bool changed = !state.value;
    if (!changed)
        changed = state.same ? !state.same(state.value.get(), next.get()) : state.value.get() != next.get();
    state.value = std::move(next);
    state.loadStartedAt = startedAt;
    state.valid = true;
    state.error = nullptr;
    if (changed)
        state.notify();
}

// The reads of one generation, pass after pass while events keep asking for a newer answer.
QCoro::Task<void> drainMembershipReads(std::shared_ptr<MembershipTaskState> state, qint64 generation,
    Completer<MembershipRefreshTaskBase::Value> result, quint64 run)
{
    for (;;) {
        // Cleared before each load, so only an event that arrives during this pass asks for
        // another.
        state->rerunRequested = false;
        // Taken before the load, so the wait counts towards the age: a 2 s load under a 60 s limit
        // leaves 58 s.
        const std::chrono::microseconds startedAt = state->clock->monotonic();
        MembershipRefreshTaskBase::Value loaded;
        std::exception_ptr failure;
        try {
            const MembershipRefreshTaskBase::Load load = state->load;
            auto loading = load();
            loaded = co_await std::move(loading);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            // A failed pass is repeated only if an event asked for a newer answer meanwhile;
            // otherwise the callers get the failure.
            if (state->live() && state->readGeneration == generation && state->rerunRequested)
                continue;
            failMembershipRead(*state, generation, result, failure);
            break;
        }
        if (!state->live() || state->readGeneration != generation) {
            failMembershipRead(*state, generation, result, membershipReadInvalidated());
            break;
        }
        // An answer overtaken by an event is not stored, so listeners never hear of it.
        if (!state->rerunRequested)
            storeMembershipValue(*state, loaded, startedAt);
        // Asked again after storing, because a listener may just have requested another read,
        // invalidated the task or disposed it.
        if (state->live() && state->readGeneration == generation && state->rerunRequested)
            continue;
        result.complete(loaded);
        break;
    }
    // After invalidate() a newer read may hold the slot: when run 1 ends while run 2 is in flight,
    // the numbers differ and run 2's completer stays.
    if (state->inFlight && state->inFlightRun == run)
        state->inFlight.reset();
}

} // namespace

MembershipRefreshTaskBase::MembershipRefreshTaskBase(
    std::function<bool()> isCurrent, Load load, MaxAge maxAge, Same same, Clock &clock)
    : m_state(std::make_shared<State>())
{
    m_state->isCurrent = std::move(isCurrent);
    m_state->load = std::move(load);
    m_state->maxAge = std::move(maxAge);
    m_state->same = std::move(same);
    m_state->clock = &clock;
}

MembershipRefreshTaskBase::~MembershipRefreshTaskBase()
{
    dispose();
}

QCoro::Task<MembershipRefreshTaskBase::Value> MembershipRefreshTaskBase::readValue(bool force, bool afterEvent)
{
    State &state = *m_state;
    if (!state.live()) {
        Completer<Value> refused;
        refused.fail(ClientError::membershipState(QStringLiteral("Membership session changed")));
        return refused.future();
    }
    // A forced read joins the running one too; only afterEvent makes that read go round again.
    if (state.inFlight) {
        if (afterEvent)
            state.rerunRequested = true;
        return state.inFlight->future();
    }
    if (!force && fresh()) {
        Completer<Value> answered;
        answered.complete(state.value);
        return answered.future();
    }
    Completer<Value> result;
    // The slot is filled before the coroutine starts, since a QCoro task runs at once up to its
    // first suspension and may finish, and clear the slot, before this call returns.
    state.inFlight = result;
    state.inFlightRun = ++state.lastRun;
    auto future = result.future();
    drainMembershipReads(m_state, state.readGeneration, result, state.inFlightRun);
    return future;
}

bool MembershipRefreshTaskBase::current() const
{
    return m_state->live();
}

bool MembershipRefreshTaskBase::fresh() const
{
    const State &state = *m_state;
    if (!state.live() || !state.valid || !state.value)
        return false;
    // The limit itself is already stale: with 60 s, a value aged exactly 60 s is loaded again.
    return !state.maxAge || elapsed() < state.maxAge(state.value.get());
}

std::chrono::microseconds MembershipRefreshTaskBase::elapsed() const
{
    const State &state = *m_state;
    if (!state.loadStartedAt)
        return std::chrono::microseconds(0);
    return state.clock->monotonic() - *state.loadStartedAt;
}

std::optional<std::chrono::microseconds> MembershipRefreshTaskBase::remainingLifetime() const
{
    const State &state = *m_state;
    if (!state.value || !state.maxAge)
        return std::nullopt;
    // Negative once the value is past its limit: 60 s allowed and 75 s elapsed give -15 s.
    return state.maxAge(state.value.get()) - elapsed();
}

bool MembershipRefreshTaskBase::valid() const
{
    return m_state->valid;
}

bool MembershipRefreshTaskBase::reading() const
{
    return m_state->inFlight.has_value();
}

const MembershipRefreshTaskBase::Value &MembershipRefreshTaskBase::storedValue() const
{
    return m_state->value;
}

std::exception_ptr MembershipRefreshTaskBase::error() const
{
    return m_state->error;
}

void MembershipRefreshTaskBase::markStale()
{
    if (!m_state->live())
        return;
    // Only the flag falls; the value stays readable until the next read replaces it.
    m_state->valid = false;
    m_state->notify();
}

void MembershipRefreshTaskBase::invalidate(std::exception_ptr error)
{
    State &state = *m_state;
    if (!state.live())
        return;
    // The running coroutine compares its own generation with this one, so raising it refuses the
    // late answer, while clearing the slot lets a new read start beside it.
    ++state.readGeneration;
    state.inFlight.reset();
    state.rerunRequested = false;
    state.value.reset();
    state.valid = false;
    state.error = std::move(error);
    state.loadStartedAt.reset();
    state.notify();
}

void MembershipRefreshTaskBase::dispose()
{
    // The flag also stops a notify() in progress. The stored value is kept, but live() is false
    // from here on.
    m_state->disposed = true;
    m_state->listeners.clear();
}

quint64 MembershipRefreshTaskBase::addListener(std::function<void()> listener)
{
    const quint64 id = ++m_state->lastListener;
    m_state->listeners.emplace_back(id, std::move(listener));
    return id;
}

void MembershipRefreshTaskBase::removeListener(quint64 id)
{
    std::erase_if(m_state->listeners, [id](const auto &entry) { return entry.first == id; });
}

void MembershipRefreshTaskBase::dropValueQuietly()
{
    // The valid flag is left as it is; fresh() tests the value itself, so the next read loads
    // anyway.
    m_state->value.reset();
    m_state->loadStartedAt.reset();
}
