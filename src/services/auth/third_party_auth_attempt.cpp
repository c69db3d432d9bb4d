/*
 * Ends an authorization early when its time runs out, its caller gives up or the user returns
 * without an answer. All three go through cancel(), whose cancelled() signal fails the waits built
 * by race(). dispose() closes the attempt silently: it stops both timers and the lifecycle watch
 * without emitting anything.
 */
#include "services/auth/third_party_auth_attempt.h"

#include "services/auth/application_lifecycle.h"
#include "utils/clock.h"

ThirdPartyAuthAttempt::ThirdPartyAuthAttempt(bool observeLifecycle, Clock &clock, ApplicationLifecycle *lifecycle)
    : m_observeLifecycle(observeLifecycle)
    , m_clock(clock)
    , m_lifecycle(lifecycle)
    , m_timeout(clock.createTimer())
{
    connect(m_timeout.get(), &ClockTimer::timeout, this, [this] { cancel(QStringLiteral("授权已超时，请重试")); });
    m_timeout->start(kTimeout, true);
}

ThirdPartyAuthAttempt::~ThirdPartyAuthAttempt()
{
    dispose();
}

void ThirdPartyAuthAttempt::cancel(const QString &reason)
{
    if (!isActive())
        return;
    // Stored before the signal goes out, because the handlers connected by race() read
    // m_cancelReason while it is emitted.
    m_cancelReason = reason;
    m_cancelled = true;
    Q_EMIT cancelled();
}

void ThirdPartyAuthAttempt::observeExternalApp()
{
    if (!isActive())
        throw ClientError::thirdPartyAuth(m_cancelReason);
    if (!m_observeLifecycle || m_observing || !m_lifecycle)
        return;
    m_observing = connect(m_lifecycle, &ApplicationLifecycle::stateChanged, this, &ThirdPartyAuthAttempt::onLifecycle);
}

void ThirdPartyAuthAttempt::onLifecycle(Qt::ApplicationState state)
{
    if (!isActive())
        return;
    // Leaving again during the grace second stops the countdown; the next return starts a new one.
    if (state != Qt::ApplicationActive && m_returnTimer)
        m_returnTimer->stop();
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) {
        m_leftApp = true;
        return;
    }
    if (state != Qt::ApplicationActive || !m_leftApp)
        return;
    // Back from the provider's app: its answer must follow within a second.
    m_leftApp = false;
    m_returnTimer = m_clock.createTimer();
    connect(m_returnTimer.get(), &ClockTimer::timeout, this, [this] { cancel(QStringLiteral("未完成授权，请重新登录")); });
    m_returnTimer->start(kReturnGrace, true);
}

void ThirdPartyAuthAttempt::dispose()
{
    // From here on cancel() does nothing. Calling dispose() twice is harmless, as the destructor
    // does after a finished run.
    m_disposed = true;
    if (m_timeout)
        m_timeout->stop();
    if (m_returnTimer)
        m_returnTimer->stop();
    if (m_observing)
        disconnect(m_observing);
    m_observing = {};
}
