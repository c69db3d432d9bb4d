#pragma once

#include "api/notification/notification_preference.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The in-app notification switches as shown: each record carries the user's latest choice while its save runs.
struct NotificationSettingsState final {
    // In the order of NotificationSettingsController::keys().
    QList<NotificationPreference> preferences;
    QSet<QString> savingKeys;

    [[nodiscard]] std::optional<NotificationPreference> preference(const QString &key) const
    {
        for (const NotificationPreference &record : preferences) {
            if (record.key == key)
                return record;
        }
        return std::nullopt;
    }
    [[nodiscard]] bool isSaving(const QString &key) const { return savingKeys.contains(key); }

    friend bool operator==(const NotificationSettingsState &, const NotificationSettingsState &) = default;
};
