#include "services/auth/application_lifecycle.h"

#include <QGuiApplication>

QtApplicationLifecycle::QtApplicationLifecycle(QObject *parent)
    : ApplicationLifecycle(parent)
{
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::applicationStateChanged, this, &ApplicationLifecycle::stateChanged);
}
