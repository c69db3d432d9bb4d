#pragma once

#include <QObject>

// The application's visibility as outside-app authorizations watch it: leaving for the provider's app and coming
// back. Losing focus alone (Qt::ApplicationInactive) is not leaving.
class ApplicationLifecycle : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void stateChanged(Qt::ApplicationState state);
};

// Forwards QGuiApplication::applicationStateChanged.
class QtApplicationLifecycle final : public ApplicationLifecycle {
    Q_OBJECT

public:
    explicit QtApplicationLifecycle(QObject *parent = nullptr);
};
