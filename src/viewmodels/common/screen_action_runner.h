#pragma once

#include "utils/action_guard.h"
#include "viewmodels/common/screen_action.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>

class QObject;

// Runs a screen holder's actions one at a time. An action started while another runs, or within the guard's
// interval after the previous start, is refused. A failure becomes the user-facing text of the error (an
// ApiException's own message, else a fixed text) handed to the holder's error sink; an action abandoned because
// the holder or the session went away ends silently.
class ScreenActionRunner final {
public:
    using Body = std::function<QCoro::Task<void>(ScreenAction &action)>;
    using ErrorSink = std::function<void(const QString &message)>;

    ScreenActionRunner(const QObject *owner, ScreenAction::IdentityReader identity,
        std::chrono::milliseconds interval = ActionGuard::kDefaultInterval, ActionGuard::TimeSource now = {});
    Q_DISABLE_COPY_MOVE(ScreenActionRunner)

    // True when the action ran to its end (successfully or with a shown failure); false when it was refused or
    // abandoned. fallback replaces the fixed text for failures that are not an ApiException.
    QCoro::Task<bool> run(Body body, ErrorSink onError, QString fallback = {});
    // Runs body beside the one-at-a-time action (copying while a submission runs): not guarded, not counted as
    // running, but with the same checks after every wait and the same failure handling.
    QCoro::Task<bool> runAlongside(Body body, ErrorSink onError, QString fallback = {});

    [[nodiscard]] bool isRunning() const { return m_guard.isRunning(); }
    // Lets the next action start at once after a run that ended (the interval no longer applies).
    void reset() { m_guard.reset(); }

    // The text a failure shows: an ApiException's message, else fallback, else "操作失败，请稍后重试".
    [[nodiscard]] static QString messageOf(std::exception_ptr error, const QString &fallback = {});

private:
    const QObject *m_owner;
    ScreenAction::IdentityReader m_identity;
    ActionGuard m_guard;
};
