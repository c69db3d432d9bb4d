#pragma once

#include "providers/async_value.h"
#include "stores/mine/push_quiet_hours_state.h"
#include "viewmodels/mine/notification_preferences_view_model.h"
#include "viewmodels/mine/notification_settings_category.h"
#include "viewmodels/mine/notification_settings_state.h"

#include <QList>
#include <QString>

#include <optional>

// Every switch of the notification screens.
enum class NotificationSwitch {
    MessageSound,
    GroupMessage,
    FriendRequest,
    GroupAffairs,
    Like,
    Comment,
    NewFollower,
    CommunityUpdate,
    ActivityReminder,
    ModerationResult,
    AnnouncementPush,
    SecurityPush,
};

struct NotificationSwitchItem final {
    NotificationSwitch id = NotificationSwitch::MessageSound;
    QString title;
    bool value = true;
    bool busy = false;
    // Whether the user may flip it now.
    bool enabled = false;
    // Identity key of the row; empty where the row has none.
    QString key;

    friend bool operator==(const NotificationSwitchItem &, const NotificationSwitchItem &) = default;
};

struct NotificationSwitchGroup final {
    QString title;
    QList<NotificationSwitchItem> items;

    friend bool operator==(const NotificationSwitchGroup &, const NotificationSwitchGroup &) = default;
};

// The four sources the screens draw from, as they stand now.
struct NotificationSources final {
    bool authenticated = false;
    AsyncValue<bool> sound;
    AsyncValue<PushQuietHoursState> push;
    AsyncValue<NotificationSettingsState> inApp;
    NotificationPreferencesState like;
};

// The rules that turn the sources into rows, kept apart from the holder so they can be checked on their own.
namespace NotificationSettingsRows {

// The switch groups of a screen (none: the main screen, whose quiet-hours row the page adds itself).
[[nodiscard]] QList<NotificationSwitchGroup> groups(
    const std::optional<NotificationSettingsCategory> &category, const NotificationSources &sources);
// The value text of a category's row on the main screen.
[[nodiscard]] QString summary(NotificationSettingsCategory category, const NotificationSources &sources);
// Whether the screen shows its load-failure notice.
[[nodiscard]] bool loadFailed(const std::optional<NotificationSettingsCategory> &category,
    const NotificationSources &sources);
// The quiet-hours row's trailing text: "加载中", "加载失败" or the preference's summary.
[[nodiscard]] QString quietHoursText(const AsyncValue<PushQuietHoursState> &push);
// The fixed failure text of a switch, for failures that bring no message of their own.
[[nodiscard]] QString failureText(NotificationSwitch id);

} // namespace NotificationSettingsRows
