/*
 * Counts m_seconds down in a coroutine and emits changed() at the start and after each tick;
 * m_generation lets a newer run() retire an older one.
 */
#include "viewmodels/auth/sms_countdown.h"

#include "async/fire_and_forget.h"
#include "utils/clock.h"

#include <QPointer>

SmsCountdown::SmsCountdown(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
}

QString SmsCountdown::buttonText() const
{
    return m_seconds > 0 ? QStringLiteral("%1s").arg(m_seconds) : QStringLiteral("获取验证码");
}

QCoro::Task<void> SmsCountdown::run()
{
    const QPointer<SmsCountdown> self(this);
    const quint64 generation = ++m_generation;
    Clock &clock = m_clock;
    m_seconds = kSeconds;
    Q_EMIT changed(m_seconds);
    while (true) {
        auto tick = sleepFor(clock, std::chrono::seconds(1));
        co_await std::move(tick);
        // self comes first, since m_generation cannot be read once the object is gone. An
        // overtaken run leaves m_seconds to the newer one.
        if (!self || m_generation != generation)
            co_return;
        --m_seconds;
        Q_EMIT changed(m_seconds);
        if (m_seconds <= 0)
            co_return;
    }
}

void SmsCountdown::start()
{
    fireAndForget(run());
}
