/*
 * Decodes the push settings from JSON and produces their wire and display texts. Numbers, switches
 * and the test for offered pairs each go through a small helper, so every field follows the rule
 * of its kind. Minutes are stored as received, without a range check, and formatMinute turns them
 * into clock text for displayText.
 */
#include "api/notification/push_preference.h"

#include "utils/json_read.h"

namespace {

// A JSON number truncated; any other value's text form as a decimal integer; none when absent or unreadable.
std::optional<qint64> pushPreferenceMinute(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    // Numbers are handled apart from text because a form such as 90.0 would not parse as a whole
    // integer below.
    if (value->is_number())
        return JsonRead::toInt(*value);
    bool ok = false;
    const qint64 parsed = JsonRead::textForm(*value).toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

// Only the JSON boolean false switches a push switch off.
bool pushPreferenceSwitch(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    // Absent, null, 0 and the text "false" all leave the switch on.
    return !(value && value->is_boolean() && !value->get<bool>());
}

// Looks at the type and not the value: a switch sent as false still shows that the server offers
// it.
bool pushPreferenceIsBoolean(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::find(object, key);
    return value && value->is_boolean();
}

QString pushPreferenceTwoDigits(qint64 value)
{
    // Two is a minimum width: 5 becomes "05", while a longer number is not cut.
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

QString pushQuietModeWireText(PushQuietMode mode)
{
    switch (mode) {
    case PushQuietMode::AllDay:
        return QStringLiteral("all_day");
    case PushQuietMode::Scheduled:
        return QStringLiteral("scheduled");
    case PushQuietMode::Disabled:
        // Leaves the switch for the shared return below, so every path returns a text even without
        // a default label.
        break;
    }
    return QStringLiteral("disabled");
}

PushPreference PushPreference::fromJson(const Json &object)
{
    PushPreference preference;
    if (const Json *mode = JsonRead::find(object, "quiet_mode"); mode && !mode->is_null()) {
        const QString text = JsonRead::textForm(*mode);
        // Any other text, "disabled" included, keeps the preset Disabled mode.
        if (text == QLatin1String("all_day"))
            preference.quietMode = PushQuietMode::AllDay;
        else if (text == QLatin1String("scheduled"))
            preference.quietMode = PushQuietMode::Scheduled;
    }
    preference.quietStartMinute = pushPreferenceMinute(object, "quiet_start_minute");
    preference.quietEndMinute = pushPreferenceMinute(object, "quiet_end_minute");
    if (const Json *zone = JsonRead::find(object, "timezone"); zone && !zone->is_null())
        preference.timezone = JsonRead::textForm(*zone);
    // Shares the minute reader because the parsing rule is the same; a version that cannot be read
    // becomes 0.
    preference.version = pushPreferenceMinute(object, "version").value_or(0);
    preference.groupMessageNotificationsEnabled = pushPreferenceSwitch(object, "group_message_notifications_enabled");
    preference.friendRequestNotificationsEnabled = pushPreferenceSwitch(object, "friend_request_notifications_enabled");
    preference.groupAffairsNotificationsEnabled = pushPreferenceSwitch(object, "group_affairs_notifications_enabled");
    // Both fields must be booleans. With only one of them the pair counts as not offered, though
    // that one's own switch is still decoded above.
    preference.supportsSocialNotifications = pushPreferenceIsBoolean(object, "friend_request_notifications_enabled")
        && pushPreferenceIsBoolean(object, "group_affairs_notifications_enabled");
    preference.announcementActivityPushEnabled = pushPreferenceSwitch(object, "announcement_activity_push_enabled");
    preference.accountSecurityPushEnabled = pushPreferenceSwitch(object, "account_security_push_enabled");
    preference.supportsBusinessNotifications = pushPreferenceIsBoolean(object, "announcement_activity_push_enabled")
        && pushPreferenceIsBoolean(object, "account_security_push_enabled");
    return preference;
}

QString PushPreference::formatMinute(qint64 minute)
{
    // The hour drops the fraction; the minutes is never negative.
    const qint64 hour = minute / 60;
    // In C++ the remainder takes the sign of the dividend, so 60 is added and the remainder taken
    // again: -30 gives -30, then 30, then 30, while 75 gives 15, then 75, then 15.
    const qint64 rest = ((minute % 60) + 60) % 60;
    return pushPreferenceTwoDigits(hour) + QLatin1Char(':') + pushPreferenceTwoDigits(rest);
}

QString PushPreference::displayText() const
{
    switch (quietMode) {
    case PushQuietMode::Scheduled: {
        QString text = QStringLiteral("每天 ");
        if (quietStartMinute)
            text += formatMinute(*quietStartMinute);
        // The dash is added whether or not the ends are known. Start 1320 and end 450 give 22:00
        // and 07:30 around it; with the end alone the text is "每天 –07:30".
        text += QChar(0x2013);
        if (quietEndMinute)
            text += formatMinute(*quietEndMinute);
        return text;
    }
    case PushQuietMode::AllDay:
        return QStringLiteral("全天");
    case PushQuietMode::Disabled:
        break;
    }
    return QStringLiteral("未开启");
}
