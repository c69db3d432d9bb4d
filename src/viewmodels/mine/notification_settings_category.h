#pragma once

#include <QList>
#include <QString>

#include <optional>

// The three screens the notification settings are sorted into.
enum class NotificationSettingsCategory { Chat, Interaction, System };

struct NotificationSettingsCategoryInfo final {
    NotificationSettingsCategory value;
    // "chat", "interaction", "system": the last segment of the route path and the view keys' suffix.
    QString name;
    QString title;
    QString routePath;
};

[[nodiscard]] const QList<NotificationSettingsCategoryInfo> &notificationSettingsCategories();
[[nodiscard]] const NotificationSettingsCategoryInfo &notificationSettingsCategoryInfo(
    NotificationSettingsCategory category);
// "NotificationSettingsCategory." followed by the value's name.
[[nodiscard]] QString notificationSettingsCategoryText(NotificationSettingsCategory category);
