#include "viewmodels/common/screen_action_runner.h"

#include "api/client/failure_text.h"
#include "async/cancelled_error.h"

#include <QPointer>

namespace {

ScreenActionRunner::FailureHandler failureHandlerOf(ScreenActionRunner::ErrorSink onError)
{
    if (!onError)
        return {};
    return [onError = std::move(onError)](const ScreenActionFailure &failure) { onError(failure.message); };
}

// Hands a failure that arrived while the action was still current to its handler; true when the run counts as
// having ended (successfully or with a shown failure).
bool settleScreenAction(const QPointer<const QObject> &owner, const ScreenAction &action, std::exception_ptr failure,
    const ScreenActionRunner::FailureHandler &onFailure, const QString &fallback)
{
    if (!failure)
        return true;
    // A failure that arrives after the holder or the session went away shows nowhere, and a cancelled action ends
    // like an abandoned one.
    if (!owner || !action.current() || isCancellation(failure))
        return false;
    if (onFailure)
        onFailure(ScreenActionFailure { ScreenActionRunner::messageOf(failure, fallback), failure });
    return true;
}

// Removes the key however the keyed run ends.
struct ScreenActionKeyScope final {
    std::weak_ptr<QSet<QString>> keys;
    QString key;
    ~ScreenActionKeyScope()
    {
        if (const auto alive = keys.lock())
            alive->remove(key);
    }
};

// Runs one keyed action, the key marked as running until it ends.
QCoro::Task<bool> screenActionWhileKeyRuns(std::weak_ptr<QSet<QString>> keys, QString key, QCoro::Task<bool> run)
{
    const ScreenActionKeyScope scope { std::move(keys), std::move(key) };
    co_return co_await std::move(run);
}

} // namespace

ScreenActionRunner::ScreenActionRunner(const QObject *owner, ScreenAction::IdentityReader identity,
    std::chrono::milliseconds interval, ActionGuard::TimeSource now)
    : m_owner(owner)
    , m_identity(std::move(identity))
    , m_now(now ? std::move(now) : ActionGuard::TimeSource(&ActionGuard::monotonicMillis))
    // The runner is neither copied nor moved, so the guard may read the time source through it.
    , m_guard(interval, [this] { return m_now(); })
{
}

void ScreenActionRunner::setTimeSource(ActionGuard::TimeSource now)
{
    m_now = now ? std::move(now) : ActionGuard::TimeSource(&ActionGuard::monotonicMillis);
}

QString ScreenActionRunner::messageOf(std::exception_ptr error, const QString &fallback)
{
    return failureText(error, FailureTextDomain::common, fallback);
}

QCoro::Task<bool> ScreenActionRunner::runAlongside(Body body, ErrorSink onError, QString fallback)
{
    return runAlongside(std::move(body), failureHandlerOf(std::move(onError)), std::move(fallback));
}

QCoro::Task<bool> ScreenActionRunner::runAlongside(Body body, FailureHandler onFailure, QString fallback)
{
    const QPointer<const QObject> owner(m_owner);
    ScreenAction action = startAction();
    std::exception_ptr failure;
    try {
        auto running = body(action);
        co_await std::move(running);
    } catch (const ScreenActionAbandoned &) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    co_return settleScreenAction(owner, action, failure, onFailure, fallback);
}

QCoro::Task<bool> ScreenActionRunner::runKeyed(
    QString key, Body body, FailureHandler onFailure, QString fallback, std::chrono::milliseconds interval)
{
    if (m_runningKeys->contains(key))
        co_return false;
    auto start = [this, key, body = std::move(body), onFailure = std::move(onFailure),
                     fallback = std::move(fallback)]() mutable {
        m_runningKeys->insert(key);
        return screenActionWhileKeyRuns(
            m_runningKeys, key, runAlongside(std::move(body), std::move(onFailure), std::move(fallback)));
    };
    if (interval.count() <= 0) {
        auto running = start();
        co_return co_await std::move(running);
    }
    // Each key with an interval keeps a guard of its own, reading the runner's time source.
    std::unique_ptr<ActionGuard> &guard = m_keyGuards[key];
    if (!guard)
        guard = std::make_unique<ActionGuard>(interval, [this] { return m_now(); });
    auto guarded = guard->run(std::move(start));
    const std::optional<bool> ran = co_await std::move(guarded);
    co_return ran.value_or(false);
}

QCoro::Task<bool> ScreenActionRunner::run(Body body, ErrorSink onError, QString fallback)
{
    return run(std::move(body), failureHandlerOf(std::move(onError)), std::move(fallback));
}

QCoro::Task<bool> ScreenActionRunner::run(Body body, FailureHandler onFailure, QString fallback)
{
    const QPointer<const QObject> owner(m_owner);
    // The scope lives in this frame: the body's coroutine holds a reference to it until it ends.
    ScreenAction action = startAction();
    std::exception_ptr failure;
    auto guarded = m_guard.run([&body, &action]() { return body(action); });
    std::optional<bool> ran;
    try {
        ran = co_await std::move(guarded);
    } catch (const ScreenActionAbandoned &) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return ran.value_or(false);
    co_return settleScreenAction(owner, action, failure, onFailure, fallback);
}
