#pragma once

#include "async/completer.h"
#include "utils/client_error.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

class ApplicationLifecycle;
class Clock;
class ClockTimer;

// One running outside-account authorization. Active from creation until it is cancelled (by the caller, its
// 120-second time-out, or, when it watches the lifecycle, a return to the app that no answer follows within a
// second) or disposed at the end of its run. Every wait inside it fails with the cancel reason once it is cancelled.
class ThirdPartyAuthAttempt final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kTimeout { 120 };
    static constexpr std::chrono::seconds kReturnGrace { 1 };

    ThirdPartyAuthAttempt(bool observeLifecycle, Clock &clock, ApplicationLifecycle *lifecycle);
    ~ThirdPartyAuthAttempt() override;

    [[nodiscard]] bool isActive() const { return !m_disposed && !m_cancelled; }
    [[nodiscard]] const QString &cancelReason() const { return m_cancelReason; }

    // Cancels with the reason while active; otherwise nothing.
    void cancel(const QString &reason);
    // Starts watching the lifecycle (only for attempts that watch it); throws the cancel reason when not active.
    void observeExternalApp();
    void dispose();

    // The task's outcome, or a failure with the cancel reason once the attempt is cancelled, whichever comes first.
    // The result is settled at once when the attempt is no longer active; the task still runs to its end.
    template<typename T> [[nodiscard]] Completer<T> race(QCoro::Task<T> task)
    {
        Completer<T> result;
        result.completeFrom(std::move(task));
        if (!isActive()) {
            result.fail(ClientError::thirdPartyAuth(m_cancelReason));
            return result;
        }
        connect(this, &ThirdPartyAuthAttempt::cancelled, this,
            [this, result]() mutable { result.fail(ClientError::thirdPartyAuth(m_cancelReason)); });
        return result;
    }
    template<typename T> [[nodiscard]] QCoro::Task<T> wait(QCoro::Task<T> task)
    {
        return race<T>(std::move(task)).future();
    }

Q_SIGNALS:
    void cancelled();

private:
    void onLifecycle(Qt::ApplicationState state);

    bool m_observeLifecycle;
    Clock &m_clock;
    ApplicationLifecycle *m_lifecycle;
    QString m_cancelReason = QStringLiteral("已取消授权，请重试");
    std::unique_ptr<ClockTimer> m_timeout;
    std::unique_ptr<ClockTimer> m_returnTimer;
    QMetaObject::Connection m_observing;
    bool m_leftApp = false;
    bool m_cancelled = false;
    bool m_disposed = false;
};
