#pragma once

#include "providers/state_holder.h"
#include "viewmodels/common/screen_action_runner.h"

#include <chrono>
#include <type_traits>
#include <utility>

// How a screen holder runs its actions: the session identity they belong to (none for a screen whose actions
// belong to no account), and the interval after an accepted start in which the next one is refused.
struct ScreenActionSetup final {
    ScreenAction::IdentityReader identity;
    std::chrono::milliseconds interval = ActionGuard::kDefaultInterval;
    ActionGuard::TimeSource now;
};

// The base of every screen's state holder: the screen's state S (published through StateHolder) and its
// actions, each run through runAction(): one at a time, the holder's lifetime and the session identity checked
// again after every wait, and a failure turned into the state's message by showActionError() (or handed to the
// action's own failure handler); a cancellation (CancelledError) shows nothing. Base is the state holder underneath: StateHolder<S>, or a holder base of S
// with loads of its own (AsyncStateHolder, the session-isolated bases).
template<class S, class Base = StateHolder<S>> class ScreenStateHolder : public Base {
    static_assert(std::is_same_v<typename Base::State, S>, "the base must publish the screen's state");

public:
    using FailureHandler = ScreenActionRunner::FailureHandler;

    [[nodiscard]] bool actionRunning() const { return m_runner.isRunning(); }
    // An action of this key (see runKeyedAction) runs.
    [[nodiscard]] bool keyedActionRunning(const QString &key) const { return m_runner.isKeyRunning(key); }

protected:
    // identity reads the current session identity; pass none for a screen whose actions do not belong to one
    // account (the sign-in screens, whose own success changes the session).
    explicit ScreenStateHolder(S initial, ScreenAction::IdentityReader identity = {},
        std::chrono::milliseconds interval = ActionGuard::kDefaultInterval, ActionGuard::TimeSource now = {},
        QObject *parent = nullptr)
        : Base(std::move(initial), parent)
        , m_runner(this, std::move(identity), interval, std::move(now))
    {
    }
    // For a holder on another base: the action setup, then the base's own arguments.
    template<class... BaseArgs>
    requires(!std::is_same_v<Base, StateHolder<S>>)
    explicit ScreenStateHolder(ScreenActionSetup setup, BaseArgs &&...baseArgs)
        : Base(std::forward<BaseArgs>(baseArgs)...)
        , m_runner(this, std::move(setup.identity), setup.interval, std::move(setup.now))
    {
    }

    // Runs body as the screen's one action; see ScreenActionRunner::run. fallback is the text of a failure
    // that brings no user-facing message (the runner's fixed text when empty).
    QCoro::Task<bool> runAction(ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.run(std::move(body), errorSink(), std::move(fallback));
    }
    // The same with this action's own failure handling in place of showActionError().
    QCoro::Task<bool> runAction(ScreenActionRunner::Body body, FailureHandler onFailure, QString fallback = {})
    {
        return m_runner.run(std::move(body), std::move(onFailure), std::move(fallback));
    }

    // Runs body beside the screen's one action (an action the screen allows while another runs); see
    // ScreenActionRunner::runAlongside.
    QCoro::Task<bool> runSideAction(ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.runAlongside(std::move(body), errorSink(), std::move(fallback));
    }
    QCoro::Task<bool> runSideAction(ScreenActionRunner::Body body, FailureHandler onFailure, QString fallback = {})
    {
        return m_runner.runAlongside(std::move(body), std::move(onFailure), std::move(fallback));
    }

    // Runs body beside the screen's one action, one at a time per key (one row of a list opening while another
    // opens); see ScreenActionRunner::runKeyed.
    QCoro::Task<bool> runKeyedAction(QString key, ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.runKeyed(std::move(key), std::move(body), failureSink(), std::move(fallback));
    }
    QCoro::Task<bool> runKeyedAction(
        QString key, ScreenActionRunner::Body body, FailureHandler onFailure, QString fallback = {})
    {
        return m_runner.runKeyed(std::move(key), std::move(body), std::move(onFailure), std::move(fallback));
    }
    // The same, and refused as well less than interval after the last accepted start of the key (a tap on one
    // row's button repeated at once).
    QCoro::Task<bool> runKeyedAction(
        QString key, std::chrono::milliseconds interval, ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.runKeyed(std::move(key), std::move(body), failureSink(), std::move(fallback), interval);
    }

    void resetActionInterval() { m_runner.reset(); }
    // Tests replace the monotonic milliseconds that the action intervals read.
    void setActionTime(ActionGuard::TimeSource now) { m_runner.setTimeSource(std::move(now)); }
    // What the screen keys its actions by beside the session identity (a session key of its own): an action
    // whose scope no longer holds after a wait is abandoned like one of an earlier session.
    void setActionScope(ScreenAction::ScopeCapture scope) { m_runner.setScope(std::move(scope)); }

    // Puts a failed action's user-facing message into the state (an inline error, or a toast text).
    virtual void showActionError(const QString &message) = 0;

private:
    [[nodiscard]] ScreenActionRunner::ErrorSink errorSink()
    {
        return [this](const QString &message) { showActionError(message); };
    }
    [[nodiscard]] FailureHandler failureSink()
    {
        return [this](const ScreenActionFailure &failure) { showActionError(failure.message); };
    }

    ScreenActionRunner m_runner;
};
