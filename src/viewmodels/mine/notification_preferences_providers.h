#pragma once

#include "providers/notifier_provider.h"
#include "viewmodels/mine/notification_preferences_view_model.h"

// Lives until invalidated (sign-out does) and is built anew for every session user id and generation.
extern const NotifierProvider<NotificationPreferencesViewModel> notificationPreferencesViewModelProvider;
