#pragma once

#include "providers/provider.h"

#include <memory>

class NotificationPreferencesCacheStore;
class PreferencesStore;

// The application's preferences at start-up; in memory until then (and in tests).
extern const Provider<std::shared_ptr<PreferencesStore>> notificationPreferencesCachePreferencesProvider;
extern const Provider<std::shared_ptr<NotificationPreferencesCacheStore>> notificationPreferencesCacheStoreProvider;
