/*
 * Creates, starts and discards single-shot timers on a given clock, and holds the table of retry
 * delays.
 */
#include "services/im/im_connection_timer.h"

#include "utils/clock.h"
#include "utils/clock_timer.h"

#include <algorithm>
#include <array>

using namespace std::chrono_literals;

namespace {

constexpr std::array<std::chrono::seconds, 5> kImConnectionRetryDelays { 1s, 3s, 10s, 30s, 60s };

} // namespace

namespace imConnectionTimer {

std::unique_ptr<ClockTimer> start(Clock &clock, QObject *context, std::chrono::milliseconds delay, std::function<void()> fire)
{
    std::unique_ptr<ClockTimer> timer = clock.createTimer();
    // With a context object, Qt drops the connection when that object is destroyed, so the
    // callback never runs on a dead owner.
    QObject::connect(timer.get(), &ClockTimer::timeout, context, std::move(fire));
    timer->start(delay, true);
    return timer;
}

void drop(std::unique_ptr<ClockTimer> &timer)
{
    if (!timer)
        return;
    // Stopped first, because the object lives on until the event loop deletes it.
    timer->stop();
    // Called from the timer's own timeout too: it may not be deleted inside its emission.
    timer.release()->deleteLater();
}

std::chrono::seconds retryDelay(int attempt)
{
    // Clamping keeps the index valid: -1 gives 1 second, 7 gives 60.
    return kImConnectionRetryDelays.at(static_cast<std::size_t>(std::clamp(attempt, 0, 4)));
}

std::vector<std::chrono::milliseconds> retryDelays()
{
    return { kImConnectionRetryDelays.begin(), kImConnectionRetryDelays.end() };
}

} // namespace imConnectionTimer
