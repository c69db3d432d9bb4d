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

// Follows AppForeground: Qt::ApplicationHidden when the application goes to the background, Qt::ApplicationActive
// when it returns; focus changes are not reported.
class QtApplicationLifecycle final : public ApplicationLifecycle {
    Q_OBJECT

public:
    explicit QtApplicationLifecycle(QObject *parent = nullptr);
};
