#pragma once

#include <qcoro/qcorotask.h>

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// Sends one kind of read report for a conversation screen, debounced and one at a time: requests within the
// debounce interval become one report, a report withheld by the test stays pending until a later wake finds the
// test true, and a request or wake during a running report leads to one follow-up report. A failed report is
// tried again on its own after 1, 2, 4, 8 and 16 s (a wake tries at once); past those it waits for the next
// wake or request, and a retry that finds the test false (signed out, page hidden) waits the same way. Used for
// one-to-one read marks and for group read receipts alike.
class C2cReadReporter final : public QObject {
    Q_OBJECT

public:
    using Test = std::function<bool()>;
    // True when the report went through; a throw counts as false.
    using Report = std::function<QCoro::Task<bool>()>;

    static constexpr std::chrono::milliseconds kDebounce { 150 };
    static constexpr std::chrono::milliseconds kFirstRetryDelay { 1000 };
    static constexpr int kMaxRetries = 5;

    // The clock must outlive the reporter.
    C2cReadReporter(Test canReport, Report report, Clock &clock, QObject *parent = nullptr);
    ~C2cReadReporter() override;

    void request();
    void wake();
    // After this nothing is started again; a report in flight ends without waking or re-marking.
    void dispose();

    [[nodiscard]] bool isPending() const { return m_pending; }
    [[nodiscard]] bool isInFlight() const { return m_inFlight; }
    [[nodiscard]] bool isTimerRunning() const { return m_timer != nullptr; }
    [[nodiscard]] bool isRetryScheduled() const { return m_retryTimer != nullptr; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

private:
    void flush();
    void scheduleRetry();
    void stopRetry();
    [[nodiscard]] QCoro::Task<void> runReport();

    Test m_canReport;
    Report m_report;
    Clock &m_clock;
    std::unique_ptr<ClockTimer> m_timer;
    std::unique_ptr<ClockTimer> m_retryTimer;
    int m_failures = 0; // failed reports in a row, for the retry delay
    bool m_pending = false;
    bool m_inFlight = false;
    bool m_wokenInFlight = false;
    bool m_disposed = false;
};
