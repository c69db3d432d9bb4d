/*
 * Keeps secrets in a map and plays an asynchronous credential store over it. An operation takes
 * its own hold on the shared state, logs itself and settles whether it will fail, counts as
 * running, waits out the latency, and only then throws or touches the map. The setters and
 * inspectors work on that same state at once, without waiting.
 */
#include "platform/storage/in_memory_secure_store.h"

#include "utils/clock.h"

#include <qcoro/qcorotimer.h>

#include <algorithm>

struct InMemorySecureStore::State {
    struct FailureRule {
        Operation operation;
        std::optional<QString> key;
        ClientError::Kind kind;
    };

    QMap<QString, QString> values;
    QList<Call> calls;
    QList<FailureRule> failures;
    std::chrono::milliseconds latency { 0 };
    // The latency passes on this clock when given, else in real time.
    Clock *clock = nullptr;
    int running = 0;

    // The latency as one task: on the clock when given (always suspends, as the real keychain does).
    QCoro::Task<void> wait() const
    {
        if (clock && latency > std::chrono::milliseconds::zero())
            return sleepFor(*clock, latency);
        // A zero latency comes here even when a clock is given: a 0 ms timer still fires only from
        // the event loop, so the caller is suspended all the same.
        return QCoro::sleepFor(latency);
    }

    // Logs the call and returns the failure it must end with, if any.
    std::optional<ClientError> begin(Operation operation, const QString &key, const QString &value = {})
    {
        // Logged before the rules are looked at, so a call that is going to fail appears in the
        // log too.
        calls.append(Call { operation, key, value });
        const FailureRule *match = nullptr;
        for (const FailureRule &rule : failures) {
            if (rule.operation != operation)
                continue;
            // A rule for this key replaces an earlier match, while a rule for all keys counts only
            // when nothing has matched yet, so the order of the list does not matter. With an
            // all-keys rule first and a rule for "a" second, a read of "a" ends with the second
            // rule's kind and a read of "b" with the first's.
            if (rule.key == key)
                match = &rule;
            else if (!rule.key && !match)
                match = &rule;
        }
        if (!match)
            return std::nullopt;
        return ClientError::secureStore(
            match->kind, QStringLiteral("injected secure store failure for \"%1\"").arg(key));
    }
};

namespace {

// Counts a call as running from its start until it completes, however it ends.
struct RunningCall {
    explicit RunningCall(int &count)
        : m_count(count)
    {
        ++m_count;
    }
    ~RunningCall() { --m_count; }
    // A copy would lower the count a second time for a single start.
    RunningCall(const RunningCall &) = delete;
    RunningCall &operator=(const RunningCall &) = delete;

private:
    int &m_count;
};

} // namespace

InMemorySecureStore::InMemorySecureStore()
    : m_state(std::make_shared<State>())
{
}

InMemorySecureStore::~InMemorySecureStore() = default;

QCoro::Task<std::optional<QString>> InMemorySecureStore::read(QString key)
{
    // The coroutine frame holds its own reference: after the wait the store itself may be gone, so
    // nothing below may go through m_state.
    const auto state = m_state;
    // The failure is fixed when the call starts; a setFailure made during the wait affects later
    // calls only.
    const auto failure = state->begin(Operation::Read, key);
    const RunningCall running(state->running);
    // Always suspends, as the real keychain does, so callers meet the same interleavings.
    co_await state->wait();
    if (failure)
        throw *failure;
    // Looked up after the wait, so the read returns what the map holds at its end, including a
    // value written meanwhile.
    const auto it = state->values.constFind(key);
    co_return it == state->values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> InMemorySecureStore::write(QString key, QString value)
{
    const auto state = m_state;
    const auto failure = state->begin(Operation::Write, key, value);
    const RunningCall running(state->running);
    co_await state->wait();
    if (failure)
        throw *failure;
    // Overlapping writes land in the order they complete, not the order they were called. If "x"
    // starts under a 50 ms latency and "y" right after it under 10 ms, "y" is stored first and "x"
    // is the value that stays.
    state->values.insert(key, value);
}

QCoro::Task<void> InMemorySecureStore::remove(QString key)
{
    const auto state = m_state;
    const auto failure = state->begin(Operation::Remove, key);
    const RunningCall running(state->running);
    co_await state->wait();
    if (failure)
        throw *failure;
    // An absent key is no error: the map is left as it is and the call succeeds.
    state->values.remove(key);
}

void InMemorySecureStore::setFailure(
    Operation operation, std::optional<ClientError::Kind> kind, std::optional<QString> key)
{
    auto &rules = m_state->failures;
    // Drops the rule for exactly this pair first, which keeps at most one rule per operation and
    // key. Having no key is a value of its own here, so resetting the all-keys rule leaves the
    // rules for single keys in force. This must come before key is moved from below.
    rules.removeIf([&](const State::FailureRule &rule) { return rule.operation == operation && rule.key == key; });
    if (kind)
        rules.append(State::FailureRule { operation, std::move(key), *kind });
}

void InMemorySecureStore::setLatency(std::chrono::milliseconds latency, Clock *clock)
{
    // Calls already waiting keep the latency and clock they started with.
    m_state->latency = latency;
    m_state->clock = clock;
}

void InMemorySecureStore::setValue(const QString &key, const QString &value)
{
    m_state->values.insert(key, value);
}

std::optional<QString> InMemorySecureStore::value(const QString &key) const
{
    const auto it = m_state->values.constFind(key);
    return it == m_state->values.cend() ? std::nullopt : std::optional<QString>(*it);
}

QMap<QString, QString> InMemorySecureStore::values() const
{
    return m_state->values;
}

int InMemorySecureStore::runningCount() const
{
    return m_state->running;
}

QList<InMemorySecureStore::Call> InMemorySecureStore::calls() const
{
    return m_state->calls;
}

int InMemorySecureStore::callCount(Operation operation) const
{
    return static_cast<int>(std::count_if(m_state->calls.cbegin(), m_state->calls.cend(),
        [operation](const Call &call) { return call.operation == operation; }));
}

void InMemorySecureStore::clearCalls()
{
    // Clears the log alone; stored values, failure rules and the running count stay.
    m_state->calls.clear();
}
