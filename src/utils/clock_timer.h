#pragma once

#include <QObject>

#include <chrono>

// A timer made by a Clock. Code that needs timeouts or periodic work takes a Clock and asks it for
// timers, so tests can move time with a fake clock instead of waiting.
class ClockTimer : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // (Re)starts the timer; a negative interval counts as zero. A periodic timer fires every interval.
    virtual void start(std::chrono::milliseconds interval, bool singleShot) = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();
};
