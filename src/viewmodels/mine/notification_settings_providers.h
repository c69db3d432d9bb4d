#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/mine/notification_settings_controller.h"

// A new holder for every session user id and generation, and whenever the repository provider is rebuilt;
// disposed with the last notification screen.
extern const NotifierProvider<NotificationSettingsController> notificationSettingsProvider;
