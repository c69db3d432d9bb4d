#pragma once

#include "constants/theme/nuvo_theme.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>

class Clock;
class NuvoGateApp;
class QVBoxLayout;

// Stands in for the application while a start-up loader runs: a spinner, up to three tries with pauses of
// 500 ms and 1,000 ms, then the loader's view, or a failure page with "重试" and, when the last try failed on
// stored data that cannot be read and a reset action exists, "重新登录". A failed gate tries again by itself
// when the application returns to the foreground. Until the view exists the gate draws inside its own
// NuvoGateApp; afterwards it shows the view alone. Results that arrive after the gate is gone are dropped.
class SessionStartupGate final : public QWidget {
    Q_OBJECT

public:
    // The gate takes ownership of the view; a null view counts as a failed try.
    using Loader = std::function<QCoro::Task<std::unique_ptr<QWidget>>()>;
    using ResetAction = std::function<QCoro::Task<void>()>;

    static constexpr int kAttempts = 3;
    static constexpr int kPauseStepMs = 500; // the pause after try n is n × this
    static inline const QString kRetryLabel = QStringLiteral("重试");
    static inline const QString kResetLabel = QStringLiteral("重新登录");

    // The first series of tries starts on the next turn of the event loop. The clock times the pauses and
    // the log's stopwatch; it must outlive the gate's pending work.
    SessionStartupGate(Loader load, ResetAction onResetInvalidSession, const NuvoTheme &theme, QString failureMessage,
        Clock &clock, QWidget *parent = nullptr);
    SessionStartupGate(Loader load, ResetAction onResetInvalidSession, const NuvoTheme &theme, QString failureMessage,
        QWidget *parent = nullptr);
    ~SessionStartupGate() override;

    [[nodiscard]] QWidget *child() const { return m_child; }
    [[nodiscard]] bool isLoading() const { return m_loading; }
    [[nodiscard]] bool hasFailed() const { return m_failed; }
    [[nodiscard]] bool isInvalidFormat() const { return m_invalidFormat; }
    [[nodiscard]] bool offersReset() const;
    [[nodiscard]] const QString &failureMessage() const { return m_failureMessage; }
    // The gate's own shell while no view exists; null afterwards.
    [[nodiscard]] NuvoGateApp *gateApp() const { return m_app; }

    // "重试": a new series, unless one runs or the view exists.
    void retry();
    // "重新登录": only after a format error, with a reset action, and while no series runs.
    void reset();
    // Follows AppForeground::resumed (back from hidden or minimised); public for tests.
    void onResumed();

Q_SIGNALS:
    // The loader's view is now the gate's content.
    void childReady(QWidget *child);
    // A series of tries ended without a view.
    void failed();

private:
    QCoro::Task<void> runSeries();
    QCoro::Task<void> runReset();
    void showSpinner();
    void showFailure();
    void adoptChild(std::unique_ptr<QWidget> child);
    static void logAttempt(int attempt, qint64 elapsedMs, bool success, Clock &clock);

    Loader m_load;
    ResetAction m_reset;
    NuvoTheme m_theme;
    QString m_failureMessage;
    Clock &m_clock;
    QVBoxLayout *m_layout = nullptr;
    NuvoGateApp *m_app = nullptr;
    QPointer<QWidget> m_child;
    bool m_loading = false;
    bool m_failed = false;
    bool m_invalidFormat = false;
};
