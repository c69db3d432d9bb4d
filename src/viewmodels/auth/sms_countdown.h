#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

class Clock;

// The wait before another SMS code may be requested: 60 seconds counted down once a second on the given clock.
// A countdown whose owner is gone ends at its next tick.
class SmsCountdown final : public QObject {
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;

    explicit SmsCountdown(Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] bool running() const { return m_seconds > 0; }
    // "获取验证码" when idle, else the remaining seconds followed by "s".
    [[nodiscard]] QString buttonText() const;

    // Sets the countdown to 60 and completes when it reached 0 (or its owner is gone). A new start takes over
    // from a running one.
    [[nodiscard]] QCoro::Task<void> run();
    // The same without waiting for the end.
    void start();

Q_SIGNALS:
    void changed(int seconds);

private:
    Clock &m_clock;
    int m_seconds = 0;
    quint64 m_generation = 0;
};
