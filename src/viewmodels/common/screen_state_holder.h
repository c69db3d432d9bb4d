#pragma once

#include "providers/state_holder.h"
#include "viewmodels/common/screen_action_runner.h"

#include <utility>

// The base of every screen's state holder: the screen's state S (published through StateHolder) and its
// actions, each run through runAction(): one at a time, the holder's lifetime and the session identity checked
// again after every wait, and a failure turned into the state's message by showActionError().
template<class S> class ScreenStateHolder : public StateHolder<S> {
public:
    [[nodiscard]] bool actionRunning() const { return m_runner.isRunning(); }

protected:
    // identity reads the current session identity; pass none for a screen whose actions do not belong to one
    // account (the sign-in screens, whose own success changes the session).
    explicit ScreenStateHolder(S initial, ScreenAction::IdentityReader identity = {},
        std::chrono::milliseconds interval = ActionGuard::kDefaultInterval, ActionGuard::TimeSource now = {})
        : StateHolder<S>(std::move(initial))
        , m_runner(this, std::move(identity), interval, std::move(now))
    {
    }

    // Runs body as the screen's one action; see ScreenActionRunner::run. fallback is the text of a failure
    // that is not an ApiException (the runner's fixed text when empty).
    QCoro::Task<bool> runAction(ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.run(
            std::move(body), [this](const QString &message) { showActionError(message); }, std::move(fallback));
    }

    // Runs body beside the screen's one action (an action the screen allows while another runs); see
    // ScreenActionRunner::runAlongside.
    QCoro::Task<bool> runSideAction(ScreenActionRunner::Body body, QString fallback = {})
    {
        return m_runner.runAlongside(
            std::move(body), [this](const QString &message) { showActionError(message); }, std::move(fallback));
    }

    void resetActionInterval() { m_runner.reset(); }

    // Puts a failed action's user-facing message into the state (an inline error, or a toast text).
    virtual void showActionError(const QString &message) = 0;

private:
    ScreenActionRunner m_runner;
};
