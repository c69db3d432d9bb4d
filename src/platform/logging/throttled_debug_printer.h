#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>

#include <chrono>
#include <functional>

// The debug log's writer for diagnostics that may come in bursts (a checkout's stage trace): lines go out in order,
// at most a budget of characters per period; what does not fit waits for the next period, so a burst neither floods
// the log nor loses a line. A line longer than the budget goes out alone at the start of a period. Lines are written
// from the UI thread.
class ThrottledDebugPrinter final {
public:
    using Sink = std::function<void(const QString &)>;

    static constexpr qsizetype kBudget = 12 * 1024;
    static constexpr std::chrono::milliseconds kPeriod { 1000 };

    // The process's printer, writing to the debug log.
    [[nodiscard]] static ThrottledDebugPrinter &instance();

    explicit ThrottledDebugPrinter(Sink sink, qsizetype budget = kBudget, std::chrono::milliseconds period = kPeriod);
    // Writes what still waits.
    ~ThrottledDebugPrinter();
    ThrottledDebugPrinter(const ThrottledDebugPrinter &) = delete;
    ThrottledDebugPrinter &operator=(const ThrottledDebugPrinter &) = delete;

    void print(const QString &line);
    [[nodiscard]] qsizetype waiting() const { return m_queue.size(); }

private:
    void drain();

    Sink m_sink;
    qsizetype m_budget;
    std::chrono::milliseconds m_period;
    QQueue<QString> m_queue;
    qsizetype m_written = 0; // characters written in the period that runs
    QElapsedTimer m_periodStart;
    bool m_scheduled = false;
    // The context of the timer that resumes writing: it ends with the printer.
    QObject m_timerContext;
};
