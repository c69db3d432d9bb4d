/*
 * Connects the notification preference cache to its storage. The default storage is in memory, so
 * entries written to it do not outlive the process.
 */
#include "stores/mine/notification_preferences_cache_providers.h"

#include "platform/storage/in_memory_preferences_store.h"
#include "providers/ref.h"
#include "stores/mine/shared_preferences_notification_preferences_cache_store.h"

const Provider<std::shared_ptr<PreferencesStore>> notificationPreferencesCachePreferencesProvider(
    "notificationPreferencesCachePreferencesProvider",
    [](Ref &) -> std::shared_ptr<PreferencesStore> { return std::make_shared<InMemoryPreferencesStore>(); });

const Provider<std::shared_ptr<NotificationPreferencesCacheStore>> notificationPreferencesCacheStoreProvider(
    "notificationPreferencesCacheStoreProvider", [](Ref &ref) -> std::shared_ptr<NotificationPreferencesCacheStore> {
        // Watches the preferences provider, so the cache store is rebuilt when another preferences
        // store takes its place.
        return std::make_shared<SharedPreferencesNotificationPreferencesCacheStore>(
            ref.watch(notificationPreferencesCachePreferencesProvider));
    });
