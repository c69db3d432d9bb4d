/*
 * Declares the account-keyed notification preference cache that works on a shared preferences
 * store.
 */
#pragma once

#include "stores/mine/notification_preferences_cache_store.h"

#include <QString>

#include <memory>

class PreferencesStore;

// One JSON entry per account under "nuvo_notification_preferences_v1_<account id>":
// {"account_id", "key", "enabled", "available", "version"} in this order.
class SharedPreferencesNotificationPreferencesCacheStore final : public NotificationPreferencesCacheStore {
public:
    explicit SharedPreferencesNotificationPreferencesCacheStore(std::shared_ptr<PreferencesStore> preferences);

    [[nodiscard]] static QString keyFor(qint64 accountId);

    // None for a missing, empty, unreadable or mismatched entry; the last two are removed as well.
    QCoro::Task<std::optional<InteractionLike::NotificationPreference>> read(qint64 accountId) override;
    // Replaces the account's entry as a whole; ends in ClientError when the store refuses it.
    QCoro::Task<void> write(qint64 accountId, InteractionLike::NotificationPreference preference) override;
    QCoro::Task<void> clearAccount(qint64 accountId) override;

private:
    std::shared_ptr<PreferencesStore> m_preferences;
};
