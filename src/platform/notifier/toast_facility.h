#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// How the client names itself to the desktop's notification service.
struct ToastRegistration final {
    QString applicationName;
    QString applicationUserModelId;
    QString activatorId;
};

// One notification: the facility's own integer id (a repeated id replaces the notification shown under it), a
// title line, a body line, whether it shows without sound, and the text handed back when it is clicked.
struct ToastRequest final {
    int id = 0;
    QString title;
    QString body;
    bool silent = false;
    QString launchArgument;
};

// The operating system's notification popups. initialise() answers whether a notification service answered;
// a facility that was not initialised shows nothing. The click callback runs on the UI loop with the launch
// argument of the clicked notification.
class ToastFacility {
public:
    using ClickCallback = std::function<void(const QString &launchArgument)>;

    virtual ~ToastFacility() = default;

    [[nodiscard]] virtual QCoro::Task<bool> initialise(ToastRegistration registration, ClickCallback onClick) = 0;
    // Fails when the service refuses the notification or does not answer.
    [[nodiscard]] virtual QCoro::Task<void> show(ToastRequest request) = 0;
};
