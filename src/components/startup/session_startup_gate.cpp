/*
 * Drives start-up with two coroutines, runSeries and runReset, which share m_loading, m_failed,
 * m_invalidFormat and m_child. Construction shows the spinner and queues the first series; retry
 * and onResumed start further ones, and a successful reset goes on into a series of its own. Both
 * coroutines refuse to start while m_loading is set or m_child exists. Success ends in adoptChild,
 * which replaces the shell with the view; failure sets the flags and then calls showFailure, which
 * reads them to choose its buttons.
 */
#include "components/startup/session_startup_gate.h"

#include "async/fire_and_forget.h"
#include "components/startup/nuvo_gate_app.h"
#include "components/startup/session_startup_gate_style.h"
#include "components/startup/startup_gate_page.h"
#include "components/startup/startup_format_errors.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/logging/named_log.h"
#include "utils/clock.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace {

// One sequence for every line the gates write in this process.
qint64 nextLogSequence()
{
    // Counts on across series and gates, so the first line logged has number 1 and no later gate
    // starts over.
    static qint64 sequence = 0;
    return ++sequence;
}

} // namespace

SessionStartupGate::SessionStartupGate(Loader load, ResetAction onResetInvalidSession, const NuvoTheme &theme,
    QString failureMessage, Clock &clock, QWidget *parent)
    : QWidget(parent)
    , m_load(std::move(load))
    , m_reset(std::move(onResetInvalidSession))
    , m_theme(theme)
    , m_failureMessage(std::move(failureMessage))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("session-startup-gate"));
    setWindowTitle(QStringLiteral("MaroVane"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_app = new NuvoGateApp(m_theme, nullptr, this);
    m_layout->addWidget(m_app);
    showSpinner();

    // Under a plain QCoreApplication the cast gives null and the foreground signal is not
    // connected.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(&AppForeground::instance(), &AppForeground::resumed, this, &SessionStartupGate::onResumed);
    // The owner may still be wiring the gate up; the first series starts once it handed control back.
    QTimer::singleShot(0, this, [this] { fireAndForget(runSeries()); });
}

SessionStartupGate::SessionStartupGate(Loader load, ResetAction onResetInvalidSession, const NuvoTheme &theme,
    QString failureMessage, QWidget *parent)
    : SessionStartupGate(
        std::move(load), std::move(onResetInvalidSession), theme, std::move(failureMessage), Clock::system(), parent)
{
}

SessionStartupGate::~SessionStartupGate() = default;

bool SessionStartupGate::offersReset() const
{
    // m_failed is needed as well, because m_invalidFormat keeps its value from the last failed try
    // while a new series runs.
    return m_failed && m_invalidFormat && static_cast<bool>(m_reset);
}

void SessionStartupGate::retry()
{
    fireAndForget(runSeries());
}

void SessionStartupGate::reset()
{
    fireAndForget(runReset());
}

void SessionStartupGate::onResumed()
{
    // Losing focus is not leaving; only a return from the background after a failed series retries.
    if (m_failed)
        retry();
}

QCoro::Task<void> SessionStartupGate::runSeries()
{
    // A QCoro task runs at once up to its first suspension, so this check and the flag below take
    // effect before retry() returns. A second click or a resume during a series therefore ends
    // here.
    if (m_loading || m_child)
        co_return;
    m_loading = true;
    m_failed = false;
    showSpinner();

    // The gate may be destroyed during any co_await. Whatever is needed before the next check of
    // self is held in locals, and members are touched only after that check.
    QPointer<SessionStartupGate> self(this);
    Clock &clock = m_clock;
    // Copied: a coroutine loader's captures must outlive its run even if the gate goes.
    const Loader load = m_load;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const Instant started = clock.now();
        std::unique_ptr<QWidget> view;
        std::exception_ptr failure;
        try {
            if (!load)
                throw std::logic_error("start-up gate without a loader");
            auto task = load();
            view = co_await std::move(task);
            if (!view)
                throw std::logic_error("start-up loader gave no view");
        } catch (...) {
            // Kept for later because co_await is not allowed inside a catch handler, and the pause
            // between tries has to be awaited.
            failure = std::current_exception();
            view.reset();
        }
        // Never negative: if the clock is set back by 20 ms during a try, the log shows 0 rather
        // than -20.
        const qint64 elapsedMs = std::max<qint64>(0,
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - started).count());
        // Logged before the check of self, so a try whose gate has gone still leaves its line.
        // That is why logAttempt is static and is given the clock.
        logAttempt(attempt, elapsedMs, !failure, clock);
        // The view of a gate that is gone dies here, unseen.
        if (!self)
            co_return;
        if (!failure) {
            // Cleared before adoptChild emits childReady, so listeners find isLoading() false;
            // from then on m_child blocks further series.
            m_loading = false;
            adoptChild(std::move(view));
            co_return;
        }
        // Each failed try overwrites this, so the last one decides: a format error on try 1
        // followed by another kind of error on try 3 leaves it false and offers no reset.
        m_invalidFormat = StartupFormatErrors::matches(failure);
        if (attempt < kAttempts) {
            auto pause = sleepFor(clock, std::chrono::milliseconds(attempt * kPauseStepMs));
            co_await std::move(pause);
            if (!self)
                co_return;
        }
    }
    m_loading = false;
    // Has to be set before showFailure, because offersReset() reads it when the page is built;
    // otherwise the reset button would be left out.
    m_failed = true;
    showFailure();
    Q_EMIT failed();
}

QCoro::Task<void> SessionStartupGate::runReset()
{
    if (m_loading || m_child || !m_invalidFormat || !m_reset)
        co_return;
    m_loading = true;
    m_failed = false;
    showSpinner();

    QPointer<SessionStartupGate> self(this);
    // Copied for the same reason as the loader in runSeries: the gate may go while the action is
    // suspended.
    const ResetAction action = m_reset;
    bool resetFailed = false;
    try {
        auto task = action();
        co_await std::move(task);
    } catch (...) {
        resetFailed = true;
    }
    if (!self)
        co_return;
    // Must be cleared before runSeries is called below, whose first check would otherwise return
    // at once and leave the spinner up for good.
    m_loading = false;
    if (resetFailed) {
        // The stored data is still unreadable, so "重新登录" stays on offer.
        m_failed = true;
        showFailure();
        Q_EMIT failed();
        co_return;
    }
    auto series = runSeries();
    co_await std::move(series);
}

void SessionStartupGate::logAttempt(int attempt, qint64 elapsedMs, bool success, Clock &clock)
{
    NamedLog::startup().line(QStringLiteral("local_restore attempt=%1 elapsed_ms=%2 outcome=%3 seq=%4 time=%5")
                                 .arg(attempt)
                                 .arg(elapsedMs)
                                 .arg(success ? QStringLiteral("success") : QStringLiteral("failure"))
                                 .arg(nextLogSequence())
                                 .arg(clock.now().toIsoUtc()));
}

void SessionStartupGate::showSpinner()
{
    // The shell is null once a view has been adopted, and then there is nowhere to draw a page.
    if (!m_app)
        return;
    m_app->setHome(StartupGatePage::spinner(SessionStartupGateStyle::fromTheme(m_theme)));
}

void SessionStartupGate::showFailure()
{
    if (!m_app)
        return;
    const SessionStartupGateStyle style = SessionStartupGateStyle::fromTheme(m_theme);
    // Created without a parent; setHome below puts it into the shell's layout, which reparents it.
    auto *page = new StartupGatePage(style, QStringLiteral("startup-gate-failure"));
    QVBoxLayout *column = page->column();

    page->addMessage(QStringLiteral("startup-gate-message"), m_failureMessage);
    column->addSpacing(style.messageToActions);

    auto *retryButton = new QPushButton(kRetryLabel, page);
    retryButton->setObjectName(QStringLiteral("startup-gate-retry"));
    NuvoTheme::setButtonKind(retryButton, NuvoButtonKind::Text);
    retryButton->setCursor(Qt::PointingHandCursor);
    connect(retryButton, &QPushButton::clicked, this, &SessionStartupGate::retry);
    column->addWidget(retryButton, 0, Qt::AlignHCenter);

    if (offersReset()) {
        column->addSpacing(style.actionSpacing);
        auto *resetButton = new QPushButton(kResetLabel, page);
        resetButton->setObjectName(QStringLiteral("startup-gate-reset"));
        NuvoTheme::setButtonKind(resetButton, NuvoButtonKind::Text);
        resetButton->setCursor(Qt::PointingHandCursor);
        connect(resetButton, &QPushButton::clicked, this, &SessionStartupGate::reset);
        column->addWidget(resetButton, 0, Qt::AlignHCenter);
    }
    m_app->setHome(page);
}

void SessionStartupGate::adoptChild(std::unique_ptr<QWidget> child)
{
    // From here on the gate shows the view alone; its own shell goes.
    if (m_app) {
        m_layout->removeWidget(m_app);
        m_app->hide();
        m_app->deleteLater();
        // Nulled right away although the deletion is deferred, so gateApp() and the page methods
        // stop using the shell at once.
        m_app = nullptr;
    }
    // Ownership passes from the unique_ptr to Qt's parent link set on the next line; m_child only
    // observes the view.
    m_child = child.release();
    m_child->setParent(this);
    m_layout->addWidget(m_child);
    m_child->show();
    Q_EMIT childReady(m_child);
}
