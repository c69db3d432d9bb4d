#pragma once

#include "providers/notifier_provider.h"
#include "providers/state_holder.h"

// A counter raised when the notification permission may have changed (the home page adds 1 after asking
// the start-up permissions); screens that show the permission's state watch it.
class NotificationPermissionRevision final : public StateHolder<int> {
    Q_OBJECT

public:
    NotificationPermissionRevision();

    void increment();
    void set(int revision);
};

extern const NotifierProvider<NotificationPermissionRevision> notificationPermissionRevisionProvider;
