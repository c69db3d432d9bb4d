#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// Keeps the relative publish times ("5分钟前") of a hall list moving: while the list is sorted by recent
// activity, is active and shows activity, it asks for a redraw every 60 s. No request is made for it.
class HallRelabelTicker final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kInterval { 60 };

    // `inFront`: whether the list's route is the current one; a tick while it is not asks for nothing.
    HallRelabelTicker(Clock &clock, std::function<bool()> inFront, QObject *parent = nullptr);
    ~HallRelabelTicker() override;

    // Starts the periodic timer once all three hold and none runs; the conditions are checked again per tick.
    void update(bool recentActivitySort, bool active, bool hasActivity);
    // Forgets the timer (the list lost its focus or its query).
    void stop();

    [[nodiscard]] bool isRunning() const { return m_timer != nullptr; }

Q_SIGNALS:
    void relabel();

private:
    void tick();

    Clock &m_clock;
    std::function<bool()> m_inFront;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_active = false;
};
