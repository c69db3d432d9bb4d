#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// Quiet hours: off, the whole day, or a daily window. Wire texts "disabled", "all_day", "scheduled".
enum class PushQuietMode { Disabled, AllDay, Scheduled };

[[nodiscard]] QString pushQuietModeWireText(PushQuietMode mode);

// The account's push settings: quiet hours and the push switches of chat, social and business notifications.
// Decoding is lenient: every missing or malformed field takes its default.
struct PushPreference final {
    PushQuietMode quietMode = PushQuietMode::Disabled;
    std::optional<qint64> quietStartMinute;
    std::optional<qint64> quietEndMinute;
    QString timezone = QStringLiteral("Asia/Shanghai");
    qint64 version = 0;
    bool groupMessageNotificationsEnabled = true;
    bool friendRequestNotificationsEnabled = true;
    bool groupAffairsNotificationsEnabled = true;
    // The server offers the social pair (friend requests, group affairs): both are JSON booleans.
    bool supportsSocialNotifications = false;
    bool announcementActivityPushEnabled = true;
    bool accountSecurityPushEnabled = true;
    // The server offers the business pair (announcements and activities, account security).
    bool supportsBusinessNotifications = false;

    [[nodiscard]] static PushPreference fromJson(const Json &object);

    // HH:MM of a minute of the day: 0 gives "00:00", 75 "01:15", 1439 "23:59".
    [[nodiscard]] static QString formatMinute(qint64 minute);
    // "每天 22:00–07:30", "全天" or "未开启"; a scheduled preference missing an end shows "每天 " and what it has.
    [[nodiscard]] QString displayText() const;

    friend bool operator==(const PushPreference &, const PushPreference &) = default;
};
