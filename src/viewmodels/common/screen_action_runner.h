#pragma once

#include "utils/action_guard.h"
#include "viewmodels/common/screen_action.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QObject;

// A failed action as its screen sees it: the user-facing text (see ScreenActionRunner::messageOf) and the
// failure itself, for screens that tell failures apart.
struct ScreenActionFailure final {
    QString message;
    std::exception_ptr error;
};

// Runs a screen holder's actions one at a time. An action started while another runs, or within the guard's
// interval after the previous start, is refused. A failure becomes the user-facing text of the error (the
// message of an ApiException, of a chat failure or of a user-facing ClientError, else a fixed text) handed to
// the holder's error sink; an action abandoned because the holder, the session or the holder's scope went away,
// and one that ends in a CancelledError, ends silently.
class ScreenActionRunner final {
public:
    using Body = std::function<QCoro::Task<void>(ScreenAction &action)>;
    using ErrorSink = std::function<void(const QString &message)>;
    using FailureHandler = std::function<void(const ScreenActionFailure &failure)>;

    ScreenActionRunner(const QObject *owner, ScreenAction::IdentityReader identity,
        std::chrono::milliseconds interval = ActionGuard::kDefaultInterval, ActionGuard::TimeSource now = {});
    Q_DISABLE_COPY_MOVE(ScreenActionRunner)

    // True when the action ran to its end (successfully or with a shown failure); false when it was refused,
    // abandoned or cancelled. fallback replaces the fixed text for failures that bring no user-facing message.
    QCoro::Task<bool> run(Body body, ErrorSink onError, QString fallback = {});
    // The same with the whole failure handed to onFailure.
    QCoro::Task<bool> run(Body body, FailureHandler onFailure, QString fallback = {});
    // Runs body beside the one-at-a-time action (copying while a submission runs): not guarded, not counted as
    // running, but with the same checks after every wait and the same failure handling.
    QCoro::Task<bool> runAlongside(Body body, ErrorSink onError, QString fallback = {});
    QCoro::Task<bool> runAlongside(Body body, FailureHandler onFailure, QString fallback = {});
    // Runs body beside the one-at-a-time action, one at a time per key (opening one row of a list while
    // another opens): refused while an action of the same key runs, and, when interval is not zero, less than
    // interval after the last accepted start of that key (exactly one interval later is allowed again).
    QCoro::Task<bool> runKeyed(QString key, Body body, FailureHandler onFailure, QString fallback = {},
        std::chrono::milliseconds interval = {});

    [[nodiscard]] bool isRunning() const { return m_guard.isRunning(); }
    [[nodiscard]] bool isKeyRunning(const QString &key) const { return m_runningKeys->contains(key); }
    // Lets the next action start at once after a run that ended (the interval no longer applies).
    void reset() { m_guard.reset(); }
    // What the holder keys its actions by beside the session identity; applies to actions started later.
    void setScope(ScreenAction::ScopeCapture scope) { m_scope = std::move(scope); }
    // Replaces the monotonic milliseconds that the interval of the one action and of keyed actions reads.
    void setTimeSource(ActionGuard::TimeSource now);

    // The text a failure shows, by the common rules of failureText (api/client/failure_text.h): the message of
    // an ApiException, of a chat failure or of a user-facing ClientError; else fallback, else "操作失败，请稍后重试".
    [[nodiscard]] static QString messageOf(std::exception_ptr error, const QString &fallback = {});

private:
    [[nodiscard]] ScreenAction startAction() const { return ScreenAction(m_owner, m_identity, m_scope); }

    const QObject *m_owner;
    ScreenAction::IdentityReader m_identity;
    ScreenAction::ScopeCapture m_scope;
    ActionGuard::TimeSource m_now;
    ActionGuard m_guard;
    // The guard of each key that runs with an interval.
    std::map<QString, std::unique_ptr<ActionGuard>> m_keyGuards;
    // Shared with the keyed runs in flight, so a run that ends after the runner was destroyed touches nothing.
    std::shared_ptr<QSet<QString>> m_runningKeys = std::make_shared<QSet<QString>>();
};
