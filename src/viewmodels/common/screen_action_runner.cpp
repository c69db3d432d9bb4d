#include "viewmodels/common/screen_action_runner.h"

#include "api/client/api_exception.h"

#include <QPointer>

namespace {

const QString kScreenActionFallback = QStringLiteral("操作失败，请稍后重试");

} // namespace

ScreenActionRunner::ScreenActionRunner(const QObject *owner, ScreenAction::IdentityReader identity,
    std::chrono::milliseconds interval, ActionGuard::TimeSource now)
    : m_owner(owner)
    , m_identity(std::move(identity))
    , m_guard(interval, std::move(now))
{
}

QString ScreenActionRunner::messageOf(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return api.message();
    } catch (...) {
        return fallback.isEmpty() ? kScreenActionFallback : fallback;
    }
}

QCoro::Task<bool> ScreenActionRunner::runAlongside(Body body, ErrorSink onError, QString fallback)
{
    const QPointer<const QObject> owner(m_owner);
    ScreenAction action(m_owner, m_identity);
    std::exception_ptr failure;
    try {
        auto running = body(action);
        co_await std::move(running);
    } catch (const ScreenActionAbandoned &) {
        co_return false;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return true;
    if (!owner || !action.current())
        co_return false;
    if (onError)
        onError(messageOf(failure, fallback));
    co_return true;
}

QCoro::Task<bool> ScreenActionRunner::run(Body body, ErrorSink onError, QString fallback)
{
    const QPointer<const QObject> owner(m_owner);
    // The scope lives in this frame: the body's coroutine holds a reference to it until it ends.
    ScreenAction action(m_owner, m_identity);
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
    // A failure that arrives after the holder or the session went away shows nowhere.
    if (!owner || !action.current())
        co_return false;
    if (onError)
        onError(messageOf(failure, fallback));
    co_return true;
}
