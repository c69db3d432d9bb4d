#include "platform/lifecycle/app_foreground.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

// Tool tips, menus and other popups come and go with the main windows; only real windows tell.
bool countsAsAppWindow(const QWindow *window)
{
    const Qt::WindowType type = window->type();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

AppForeground::AppForeground()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    setParent(app);
    // A minimise reaches the window more than once (the widget's own change, then the window system's echoes,
    // stale ones included): the state is read once they have settled.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleTime);
    connect(&m_settle, &QTimer::timeout, this, &AppForeground::update);
    connect(app, &QGuiApplication::applicationStateChanged, this, [this] { m_settle.start(); });
    // Window state changes, shows and hides reach the application's filter before the window.
    app->installEventFilter(this);
    update();
}

AppForeground &AppForeground::instance()
{
    // Parented to the application, which deletes it; a later application gets a new one.
    static QPointer<AppForeground> current;
    if (!current || current->parent() != QCoreApplication::instance())
        current = new AppForeground();
    return *current;
}

bool AppForeground::isBackground(Qt::ApplicationState state, bool anyWindowMinimised, bool anyWindowShown)
{
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended)
        return true;
    return anyWindowMinimised && !anyWindowShown;
}

void AppForeground::update()
{
    bool minimised = false;
    bool shown = false;
    for (const QWindow *window : QGuiApplication::topLevelWindows()) {
        if (!countsAsAppWindow(window) || !window->isVisible())
            continue;
        if (window->windowStates() & Qt::WindowMinimized)
            minimised = true;
        else
            shown = true;
    }
    const bool background = isBackground(QGuiApplication::applicationState(), minimised, shown);
    if (background == m_background)
        return;
    m_background = background;
    if (background)
        Q_EMIT wentToBackground();
    else
        Q_EMIT resumed();
}

bool AppForeground::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::Show:
    case QEvent::Hide:
        // The window's own events, and its widget's, which some platforms send alone.
        if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()))
            m_settle.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
