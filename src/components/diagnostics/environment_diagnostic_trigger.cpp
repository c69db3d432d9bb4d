/*
 * Watches mouse releases through an application-wide event filter and runs the callback once
 * enough left-button taps inside the row fall within the time window. The filter returns false on
 * every path, so it observes events without consuming them. The tap count and the start time
 * describe one series and are cleared together when it completes.
 */
#include "components/diagnostics/environment_diagnostic_trigger.h"

#include "utils/clock.h"

#include <QApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <chrono>

EnvironmentDiagnosticTrigger::EnvironmentDiagnosticTrigger(
    QWidget *child, std::function<void()> onEnable, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_onEnable(std::move(onEnable))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("environment-diagnostic-trigger"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    // Clicks land on the deepest widget of the row, so they are watched on their way there.
    qApp->installEventFilter(this);
}

EnvironmentDiagnosticTrigger::EnvironmentDiagnosticTrigger(QWidget *child, std::function<void()> onEnable, QWidget *parent)
    : EnvironmentDiagnosticTrigger(child, std::move(onEnable), Clock::system(), parent)
{
}

EnvironmentDiagnosticTrigger::~EnvironmentDiagnosticTrigger()
{
    qApp->removeEventFilter(this);
}

void EnvironmentDiagnosticTrigger::registerTap()
{
    const Instant now = m_clock.now();
    const auto elapsed = m_started ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_started).count() : 0;
    // The window is measured from the first tap, not the previous one: with taps at 0, 1000, 2000,
    // 2900 and 3001 ms, the last begins a new series with a count of 1.
    if (!m_started || elapsed > kWindowMs) {
        m_count = 0;
        m_started = now;
    }
    ++m_count;
    if (m_count == kTaps) {
        // The series is cleared before the callback, so a tap registered from within it starts
        // afresh.
        m_count = 0;
        m_started.reset();
        if (m_onEnable)
            m_onEnable();
    }
}

bool EnvironmentDiagnosticTrigger::eventFilter(QObject *watched, QEvent *event)
{
    // A release also passes through the native window object, which is not a widget; the type test
    // skips it and makes the cast below valid.
    if (event->type() != QEvent::MouseButtonRelease || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    if (target != this && !isAncestorOf(target))
        return false;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    // A press dragged off the row and released outside does not count. Global coordinates are used
    // because the event's local position belongs to the target.
    if (mouse->button() == Qt::LeftButton && rect().contains(mapFromGlobal(mouse->globalPosition().toPoint())))
        registerTap();
    return false;
}
