#include "services/auth/application_lifecycle.h"

#include "platform/lifecycle/app_foreground.h"

#include <QGuiApplication>

QtApplicationLifecycle::QtApplicationLifecycle(QObject *parent)
    : ApplicationLifecycle(parent)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Leaving is going to the background (hidden or minimised), coming back is the return from there.
    AppForeground &foreground = AppForeground::instance();
    connect(&foreground, &AppForeground::wentToBackground, this, [this] { Q_EMIT stateChanged(Qt::ApplicationHidden); });
    connect(&foreground, &AppForeground::resumed, this, [this] { Q_EMIT stateChanged(Qt::ApplicationActive); });
}
