#pragma once

#include "utils/clock_timer.h"

#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <limits>

// The system clock's timer. A QTimer holds at most INT_MAX ms (about 24.8 days); a longer interval is
// covered by re-arming the QTimer in chunks of at most `chunkLimit`, and the elapsed time is measured
// with a monotonic QElapsedTimer, so the timer fires once, on time, however the chunks fell.
class SystemClockTimer final : public ClockTimer {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kMaxQTimerInterval { std::numeric_limits<int>::max() };

    // `chunkLimit` is only lowered by tests, to see the re-arming without waiting for weeks.
    explicit SystemClockTimer(std::chrono::milliseconds chunkLimit = kMaxQTimerInterval, QObject *parent = nullptr);

    void start(std::chrono::milliseconds interval, bool singleShot) override;
    void stop() override;
    [[nodiscard]] bool isActive() const override { return m_active; }

private:
    void onQTimerTimeout();
    void armChunk(std::chrono::milliseconds remaining);

    QTimer m_timer;
    QElapsedTimer m_elapsed;
    std::chrono::milliseconds m_chunkLimit;
    std::chrono::milliseconds m_interval { 0 };
    std::chrono::milliseconds m_due { 0 }; // next firing, as time elapsed since start()
    bool m_singleShot = true;
    bool m_chunked = false;
    bool m_active = false;
};
