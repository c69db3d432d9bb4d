#pragma once

#include "async/completer.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class ClockTimer;

// Re-reads one purchase's order in the foreground after a purchase was sent or a transaction event arrived, with a
// growing pause between reads, until a read says it may stop, the reads run out or the window closes. It knows
// nothing of orders: its owner gives it the currency test and the read to repeat.
class MembershipTransactionSync final : public QObject {
    Q_OBJECT

public:
    // One read of the order; true means the run may end. The currency function answers true only while the run
    // that asked is still worth answering.
    using Read = std::function<QCoro::Task<bool>(QString orderId, std::function<bool()> isCurrent)>;

    static constexpr std::chrono::microseconds kDefaultWindow { 90'000'000 };
    [[nodiscard]] static std::vector<std::chrono::milliseconds> defaultBackoff();

    MembershipTransactionSync(std::function<bool()> isCurrent, Read read, Clock &clock,
        std::chrono::microseconds window = kDefaultWindow, std::vector<std::chrono::milliseconds> backoff = defaultBackoff());
    ~MembershipTransactionSync() override;

    // Completes when the run ends, never with an error. The same order while its run is active joins that run;
    // the same order after its run ended reads nothing again unless explicit.
    [[nodiscard]] QCoro::Task<void> start(QString orderId, bool explicitStart = false);
    void setForeground(bool foreground);
    void stop();
    void dispose();

    [[nodiscard]] bool running() const { return m_run != nullptr; }
    [[nodiscard]] bool hasActiveRunFor(const QString &orderId) const { return m_run && m_orderId == orderId; }
    [[nodiscard]] int attempts() const { return m_attempts; }

private:
    struct Run {
        Completer<void> done;
    };

    void step(const std::shared_ptr<Run> &run);
    [[nodiscard]] bool windowOver() const;
    [[nodiscard]] std::chrono::microseconds windowLeft() const;
    [[nodiscard]] bool answersFor(const std::shared_ptr<Run> &run) const;
    static QCoro::Task<void> readOnce(QPointer<MembershipTransactionSync> self, std::shared_ptr<Run> run, QString orderId);

    std::function<bool()> m_isCurrent;
    Read m_read;
    std::chrono::microseconds m_window;
    Clock *m_clock;
    std::vector<std::chrono::milliseconds> m_backoff;
    std::optional<QString> m_orderId;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<ClockTimer> m_retryTimer;
    std::unique_ptr<ClockTimer> m_windowTimer;
    std::optional<std::chrono::microseconds> m_startedAt;
    int m_attempts = 0;
    bool m_reading = false;
    bool m_foreground = true;
    bool m_disposed = false;
};
