/*
 * Keeps the fixed table of notification settings categories, built on first use, and looks up a
 * category's row and text in it.
 */
#include "viewmodels/mine/notification_settings_category.h"

const QList<NotificationSettingsCategoryInfo> &notificationSettingsCategories()
{
    // Rows must stand in the order of the enum, because the lookup below uses the enum value as
    // the index: System is 2 and finds the third row.
    static const QList<NotificationSettingsCategoryInfo> list {
        { NotificationSettingsCategory::Chat, QStringLiteral("chat"), QStringLiteral("聊天与好友提醒"),
            QStringLiteral("/mine/notifications/chat") },
        { NotificationSettingsCategory::Interaction, QStringLiteral("interaction"), QStringLiteral("互动与社区通知"),
            QStringLiteral("/mine/notifications/interaction") },
        { NotificationSettingsCategory::System, QStringLiteral("system"), QStringLiteral("系统与活动通知"),
            QStringLiteral("/mine/notifications/system") },
    };
    return list;
}

const NotificationSettingsCategoryInfo &notificationSettingsCategoryInfo(NotificationSettingsCategory category)
{
    return notificationSettingsCategories().at(static_cast<int>(category));
}

QString notificationSettingsCategoryText(NotificationSettingsCategory category)
{
    return QStringLiteral("NotificationSettingsCategory.") + notificationSettingsCategoryInfo(category).name;
}
