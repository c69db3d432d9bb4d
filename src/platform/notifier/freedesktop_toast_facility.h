#pragma once

#include "platform/notifier/toast_facility.h"

#include <QHash>
#include <QObject>

#include <chrono>
#include <memory>

// Notifications through the freedesktop notification service ("org.freedesktop.Notifications" on the session
// bus): Notify with the "default" action, whose ActionInvoked answers a click. The service's ids are kept per
// facility id, so showing under an id again replaces that notification. Every call is asynchronous, so a service
// living in the same process (the tests' fake) can answer.
class FreedesktopToastFacility final : public QObject, public ToastFacility {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kCallTimeout { 5000 };

    // The session bus, or the bus at `busAddress`.
    explicit FreedesktopToastFacility(const QString &busAddress = {});
    ~FreedesktopToastFacility() override;

    QCoro::Task<bool> initialise(ToastRegistration registration, ClickCallback onClick) override;
    QCoro::Task<void> show(ToastRequest request) override;

private Q_SLOTS:
    void onActionInvoked(uint serviceId, const QString &actionKey);

private:
    struct Bus;
    std::unique_ptr<Bus> m_bus;
    ToastRegistration m_registration;
    ClickCallback m_onClick;
    bool m_subscribed = false;
    bool m_initialised = false;
    // Whether the service reads markup in a notification's body ("body-markup" among its capabilities).
    bool m_bodyMarkup = false;
    // The service's id of the notification shown under each facility id, and what a click on it hands back.
    QHash<int, uint> m_serviceIds;
    QHash<uint, QString> m_launchArguments;
};
