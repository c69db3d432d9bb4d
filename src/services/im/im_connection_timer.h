#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class Clock;
class ClockTimer;
class QObject;

// The single-shot timers of the chat connection, made by its clock so that tests move them with a fake one.
namespace imConnectionTimer {

// A started single-shot timer that calls `fire` in `context`.
[[nodiscard]] std::unique_ptr<ClockTimer> start(
    Clock &clock, QObject *context, std::chrono::milliseconds delay, std::function<void()> fire);
// Stops and forgets the timer; safe from the timer's own timeout.
void drop(std::unique_ptr<ClockTimer> &timer);
// 1, 3, 10, 30 and 60 seconds for attempts 0 to 4 and beyond.
[[nodiscard]] std::chrono::seconds retryDelay(int attempt);
// The same five delays, in order.
[[nodiscard]] std::vector<std::chrono::milliseconds> retryDelays();

} // namespace imConnectionTimer
