#pragma once

#include "utils/instant.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;

// Wraps a row (on the about page) that turns the environment badge on after five taps, the fifth at most
// 3,000 ms after the first; a slower tap starts a new series as its first tap. The click still reaches the row.
class EnvironmentDiagnosticTrigger final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTaps = 5;
    static constexpr qint64 kWindowMs = 3'000;

    // onEnable runs on the fifth tap (normally EnvironmentBadgeState::enable).
    EnvironmentDiagnosticTrigger(QWidget *child, std::function<void()> onEnable, Clock &clock, QWidget *parent = nullptr);
    EnvironmentDiagnosticTrigger(QWidget *child, std::function<void()> onEnable, QWidget *parent = nullptr);
    ~EnvironmentDiagnosticTrigger() override;

    // One tap; the widget calls it on every click inside.
    void registerTap();
    [[nodiscard]] int tapCount() const { return m_count; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_child;
    std::function<void()> m_onEnable;
    Clock &m_clock;
    int m_count = 0;
    std::optional<Instant> m_started; // the stopwatch; none while stopped
};
