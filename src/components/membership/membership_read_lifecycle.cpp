/*
 * Runs an observation while a screen is visible and the app is in the foreground, and stops it
 * otherwise. Show and hide events are gathered into one deferred update, while foreground changes
 * update at once. update() compares the wanted state with m_observing and acts only on a
 * difference, so starts and stops alternate.
 */
#include "components/membership/membership_read_lifecycle.h"

#include "platform/lifecycle/app_foreground.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

MembershipReadLifecycle::MembershipReadLifecycle(QWidget *screen, Options options)
    : QObject(screen)
    , m_screen(screen)
    , m_options(std::move(options))
{
    if (qGuiApp) {
        AppForeground &foreground = AppForeground::instance();
        m_resumed = foreground.isInForeground();
        connect(&foreground, &AppForeground::resumed, this, [this] { setResumed(true); });
        connect(&foreground, &AppForeground::wentToBackground, this, [this] { setResumed(false); });
    }
    screen->installEventFilter(this);
    // Covers a screen that is already visible and will send no further Show.
    scheduleUpdate();
}

MembershipReadLifecycle::~MembershipReadLifecycle()
{
    // Ends an observation still running, so none outlives this object.
    if (m_observing && m_options.stopObservation) {
        m_observing = false;
        m_options.stopObservation(m_token);
    }
}

bool MembershipReadLifecycle::isVisibleNow() const
{
    return m_screen && m_resumed && m_screen->isVisible();
}

bool MembershipReadLifecycle::eventFilter(QObject *watched, QEvent *event)
{
    // Show and hide reach the screen also when a page above it or its tab branch changes.
    if (watched == m_screen && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        scheduleUpdate();
    return QObject::eventFilter(watched, event);
}

void MembershipReadLifecycle::scheduleUpdate()
{
    // Several changes in one turn share one check: a hide followed by a show finds the screen
    // visible and restarts nothing.
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    // After the change has been laid out and drawn, as a screen sees it.
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a show or hide caused by the callbacks can schedule another check.
        m_updateScheduled = false;
        update(true);
    });
}

void MembershipReadLifecycle::setResumed(bool resumed)
{
    m_resumed = resumed;
    // The flag matters only when an observation starts, so the value passed on going to the
    // background has no effect.
    update(resumed ? m_options.refreshOnResume : true);
}

void MembershipReadLifecycle::update(bool refresh)
{
    if (!m_screen)
        return;
    const bool visible = isVisibleNow();
    if (visible && !m_observing) {
        // Set before the callback, so an update from inside it does not start a second
        // observation.
        m_observing = true;
        if (m_options.startObservation) {
            // The predicate may be kept longer than this object; the guarded pointer then makes it
            // answer false.
            const QPointer<MembershipReadLifecycle> self(this);
            m_token = m_options.startObservation([self] { return self && self->isVisibleNow(); });
        }
        if (refresh && m_options.onRefresh)
            m_options.onRefresh();
    } else if (!visible && m_observing) {
        m_observing = false;
        if (m_options.stopObservation)
            m_options.stopObservation(m_token);
    }
}
