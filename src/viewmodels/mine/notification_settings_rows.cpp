/*
 * Turns the push, in-app, like and sound sources into what the notification settings screens show,
 * keeping no state of its own. groups builds the switch items of a category through one helper per
 * source. summary condenses the sources of a category into a single status text and counts its
 * switches through categoryValues. A source without a value makes its switch show on but unusable,
 * while for the count it yields no value at all.
 */
#include "viewmodels/mine/notification_settings_rows.h"

#include "viewmodels/mine/notification_settings_controller.h"

namespace {

using Controller = NotificationSettingsController;

std::optional<PushQuietHoursState> pushValue(const NotificationSources &sources)
{
    // Push state is handed on whenever there is a value, so callers must test for loading and
    // errors themselves.
    if (!sources.push.hasValue())
        return std::nullopt;
    return sources.push.value();
}

// Empty while the in-app state has no value; otherwise the answer of that state for the key.
std::optional<NotificationPreference> inAppRecord(const NotificationSources &sources, const QString &key)
{
    if (!sources.inApp.hasValue())
        return std::nullopt;
    return sources.inApp.value().preference(key);
}

NotificationSwitchItem inAppItem(
    const NotificationSources &sources, NotificationSwitch id, const QString &key, const QString &viewKey)
{
    const std::optional<NotificationPreference> record = inAppRecord(sources, key);
    NotificationSwitchItem item;
    item.id = id;
    item.title = Controller::label(key);
    // Without a record the switch shows on, though the enabled flag below keeps it locked.
    item.value = record ? record->enabled : true;
    item.busy = sources.inApp.isLoading() || (sources.inApp.hasValue() && sources.inApp.value().isSaving(key));
    // A running save does not lock the switch, unlike the push switches: the controller merges
    // further changes into the request that follows.
    item.enabled = !sources.inApp.isLoading() && !sources.inApp.hasError() && record && record->available;
    item.key = viewKey;
    return item;
}

// Builds a push switch. All push switches share one state, so a save of any push setting locks
// them all, while the busy mark goes to the one being saved.
NotificationSwitchItem pushItem(const NotificationSources &sources, NotificationSwitch id, const QString &title,
    const QString &viewKey)
{
    const std::optional<PushQuietHoursState> push = pushValue(sources);
    const bool usable = !sources.push.isLoading() && !sources.push.hasError() && push && !push->saving;
    NotificationSwitchItem item;
    item.id = id;
    item.title = title;
    item.key = viewKey;
    // Covers the switches that have a savingField of their own. The offered flag tells whether the
    // account's preference supports that kind of notification at all.
    const auto pairItem = [&](bool value, PushPreferenceSavingField field, bool offered) {
        item.value = push ? value : true;
        item.busy = sources.push.isLoading() || (push && push->savingField == field);
        item.enabled = usable && offered;
    };
    switch (id) {
    case NotificationSwitch::GroupMessage:
        item.value = push ? push->preference.groupMessageNotificationsEnabled : true;
        // This switch is recognised by elimination: a save is running, but it is neither for the
        // quiet hours nor for a social setting.
        item.busy = sources.push.isLoading() || (push && push->saving && !push->savingQuietHours && !push->savingSocial);
        item.enabled = usable;
        break;
    case NotificationSwitch::FriendRequest:
        // The branch is needed because the arguments are evaluated before pairItem can test for a
        // missing push state.
        if (push)
            pairItem(push->preference.friendRequestNotificationsEnabled, PushPreferenceSavingField::FriendRequest,
                push->preference.supportsSocialNotifications);
        else
            pairItem(true, PushPreferenceSavingField::FriendRequest, false);
        break;
    case NotificationSwitch::GroupAffairs:
        if (push)
            pairItem(push->preference.groupAffairsNotificationsEnabled, PushPreferenceSavingField::GroupAffairs,
                push->preference.supportsSocialNotifications);
        else
            pairItem(true, PushPreferenceSavingField::GroupAffairs, false);
        break;
    // This switch and the security one depend on the support for business notifications, the two
    // above on that for social ones.
    case NotificationSwitch::AnnouncementPush:
        if (push)
            pairItem(push->preference.announcementActivityPushEnabled, PushPreferenceSavingField::AnnouncementActivity,
                push->preference.supportsBusinessNotifications);
        else
            pairItem(true, PushPreferenceSavingField::AnnouncementActivity, false);
        break;
    case NotificationSwitch::SecurityPush:
        if (push)
            pairItem(push->preference.accountSecurityPushEnabled, PushPreferenceSavingField::AccountSecurity,
                push->preference.supportsBusinessNotifications);
        else
            pairItem(true, PushPreferenceSavingField::AccountSecurity, false);
        break;
    // Other ids keep the value, busy and enabled fields at their defaults; groups passes none of
    // them here.
    default:
        break;
    }
    return item;
}

NotificationSwitchItem likeItem(const NotificationSources &sources)
{
    const NotificationPreferencesState &like = sources.like;
    NotificationSwitchItem item;
    item.id = NotificationSwitch::Like;
    item.title = QStringLiteral("点赞通知");
    // On is the placeholder until a cached or fetched preference is known.
    item.value = like.preference ? like.preference->enabled : true;
    item.busy = like.isLoading || like.isSaving;
    // Loading alone does not lock the switch, so a cached value can already be changed while the
    // server is asked.
    item.enabled = like.preference && like.preference->available && !like.isSaving;
    return item;
}

NotificationSwitchItem soundItem(const NotificationSources &sources)
{
    NotificationSwitchItem item;
    item.id = NotificationSwitch::MessageSound;
    item.title = QStringLiteral("应用内提示音");
    item.value = sources.sound.hasValue() ? sources.sound.value() : true;
    item.busy = sources.sound.isLoading();
    // The sound switch also needs a signed-in user, even when its value has been read.
    item.enabled = sources.authenticated && sources.sound.hasValue() && !sources.sound.isLoading();
    item.key = QStringLiteral("notification-message-sound-switch");
    return item;
}

// One value per switch of the category, none for a switch that is not offered.
QList<std::optional<bool>> categoryValues(NotificationSettingsCategory category, const NotificationSources &sources)
{
    // The values follow the order of the switches in groups, but an empty entry stands for a
    // switch that cannot be used. summary relies on the list having an entry for each switch,
    // since it compares the number of switches that are on with the list's size.
    const std::optional<PushQuietHoursState> push = pushValue(sources);
    const auto inApp = [&](const QString &key) -> std::optional<bool> {
        const std::optional<NotificationPreference> record = inAppRecord(sources, key);
        // A record that is marked unavailable counts like a missing one, whatever its enabled flag
        // says.
        if (!record || !record->available)
            return std::nullopt;
        return record->enabled;
    };
    // The lambda takes a plain bool, so callers pass true as a filler when push is missing; the
    // test here discards it.
    const auto social = [&](bool value) -> std::optional<bool> {
        if (!push || !push->preference.supportsSocialNotifications)
            return std::nullopt;
        return value;
    };
    const auto business = [&](bool value) -> std::optional<bool> {
        if (!push || !push->preference.supportsBusinessNotifications)
            return std::nullopt;
        return value;
    };
    switch (category) {
    case NotificationSettingsCategory::Chat:
        // Group messages need just the push state, with no support flag to check.
        return { push ? std::optional<bool>(push->preference.groupMessageNotificationsEnabled) : std::nullopt,
            social(push ? push->preference.friendRequestNotificationsEnabled : true),
            social(push ? push->preference.groupAffairsNotificationsEnabled : true) };
    case NotificationSettingsCategory::Interaction: {
        const std::optional<InteractionLike::NotificationPreference> &like = sources.like.preference;
        return { like && like->available ? std::optional<bool>(like->enabled) : std::nullopt,
            inApp(Controller::kComment), inApp(Controller::kNewFollower), inApp(Controller::kCommunityUpdate) };
    }
    case NotificationSettingsCategory::System:
        return { inApp(Controller::kActivityReminder), inApp(Controller::kModerationResult),
            business(push ? push->preference.announcementActivityPushEnabled : true),
            business(push ? push->preference.accountSecurityPushEnabled : true) };
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace

// Lays out the titled groups for a screen. The switch ids tie each item to failureText, and the
// view keys let a view find the single switch.
QList<NotificationSwitchGroup> NotificationSettingsRows::groups(
    const std::optional<NotificationSettingsCategory> &category, const NotificationSources &sources)
{
    // Without a category this is the general page, which offers the sound switch alone.
    if (!category)
        return { { QStringLiteral("常用设置"), { soundItem(sources) } } };
    switch (*category) {
    case NotificationSettingsCategory::Chat:
        return {
            { QStringLiteral("聊天提醒"),
                { pushItem(sources, NotificationSwitch::GroupMessage, QStringLiteral("群消息提醒"),
                    QStringLiteral("notification-group-message-switch")) } },
            { QStringLiteral("好友与群通知"),
                { pushItem(sources, NotificationSwitch::FriendRequest, QStringLiteral("好友申请与通过提醒"),
                      QStringLiteral("notification-friend-request-switch")),
                    pushItem(sources, NotificationSwitch::GroupAffairs, QStringLiteral("群邀请与管理通知"),
                        QStringLiteral("notification-group-affairs-switch")) } },
        };
    case NotificationSettingsCategory::Interaction:
        return {
            { QStringLiteral("站内互动通知"),
                { likeItem(sources), inAppItem(sources, NotificationSwitch::Comment, Controller::kComment, {}),
                    inAppItem(sources, NotificationSwitch::NewFollower, Controller::kNewFollower,
                        QStringLiteral("notification-new-follower-switch")) } },
            { QStringLiteral("社区通知"),
                { inAppItem(sources, NotificationSwitch::CommunityUpdate, Controller::kCommunityUpdate,
                    QStringLiteral("notification-community-update-switch")) } },
        };
    case NotificationSettingsCategory::System:
        return {
            { QStringLiteral("站内通知"),
                { inAppItem(sources, NotificationSwitch::ActivityReminder, Controller::kActivityReminder,
                      QStringLiteral("notification-activity-reminder-switch")),
                    inAppItem(sources, NotificationSwitch::ModerationResult, Controller::kModerationResult,
                        QStringLiteral("notification-moderation-result-switch")) } },
            { QStringLiteral("手机推送"),
                { pushItem(sources, NotificationSwitch::AnnouncementPush, QStringLiteral("公告与活动推送"),
                      QStringLiteral("notification-announcement-push-switch")),
                    pushItem(sources, NotificationSwitch::SecurityPush, QStringLiteral("账号安全提醒"),
                        QStringLiteral("notification-security-push-switch")) } },
        };
    }
    return {};
}

// Picks one status by precedence: signed out, saving, loading, failed, partly unavailable, waiting
// for sync, and last the count of switches that are on. An earlier state hides the later ones, so
// moving a check changes the text shown.
QString NotificationSettingsRows::summary(NotificationSettingsCategory category, const NotificationSources &sources)
{
    if (!sources.authenticated)
        return QStringLiteral("登录后设置");
    // Chat rests on push alone, Interaction on in-app and like, System on push and in-app. A
    // failure of a source the category does not use must not colour its summary.
    const bool usesPush = category != NotificationSettingsCategory::Interaction;
    const bool usesInApp = category != NotificationSettingsCategory::Chat;
    const bool usesLike = category == NotificationSettingsCategory::Interaction;
    const std::optional<PushQuietHoursState> push = pushValue(sources);
    // For Chat this yields the System keys, which is harmless because usesInApp is false there.
    const QList<QString> inAppKeys = category == NotificationSettingsCategory::Interaction
        ? QList<QString> { Controller::kComment, Controller::kNewFollower, Controller::kCommunityUpdate }
        : QList<QString> { Controller::kActivityReminder, Controller::kModerationResult };

    bool saving = false;
    // Push saves are shared by two categories, so the field decides which one shows them. A save
    // without a field counts as a chat save; one for account security does not and appears under
    // System.
    if (category == NotificationSettingsCategory::Chat && push && push->saving)
        saving = !push->savingField || push->savingField == PushPreferenceSavingField::FriendRequest
            || push->savingField == PushPreferenceSavingField::GroupAffairs;
    if (category == NotificationSettingsCategory::System && push && push->saving)
        saving = push->savingField == PushPreferenceSavingField::AnnouncementActivity
            || push->savingField == PushPreferenceSavingField::AccountSecurity;
    if (usesLike && sources.like.isSaving)
        saving = true;
    if (usesInApp && sources.inApp.hasValue()) {
        for (const QString &key : inAppKeys)
            saving = saving || sources.inApp.value().isSaving(key);
    }
    // Comes before the loading check because the like view model sets both flags while it saves;
    // the other order would report loading.
    if (saving)
        return QStringLiteral("保存中");
    if ((usesPush && sources.push.isLoading()) || (usesInApp && sources.inApp.isLoading())
        || (usesLike && sources.like.isLoading))
        return QStringLiteral("加载中");
    // An error counts even if the source still holds a value, for instance a like preference from
    // the cache.
    if ((usesPush && sources.push.hasError()) || (usesInApp && sources.inApp.hasError())
        || (usesLike && sources.like.error))
        return QStringLiteral("加载失败");

    const QList<std::optional<bool>> values = categoryValues(category, sources);
    int on = 0;
    // One unavailable switch decides the text, even if the others are all on.
    for (const std::optional<bool> &value : values) {
        if (!value)
            return QStringLiteral("部分不可用");
        on += *value ? 1 : 0;
    }
    // Just the chat summary tells of a pending sync, and only once every one of its switches has a
    // value.
    if (category == NotificationSettingsCategory::Chat && push && push->syncPending)
        return QStringLiteral("待同步");
    // With three of the four System switches on, the count is 3 against a size of 4, which gives
    // the text for partly on.
    if (on == values.size())
        return QStringLiteral("全部开启");
    return on > 0 ? QStringLiteral("部分开启") : QStringLiteral("全部关闭");
}

// Tells whether a source that the screen depends on has an error; without a category, any of the
// three counts. The sound source is not considered.
bool NotificationSettingsRows::loadFailed(
    const std::optional<NotificationSettingsCategory> &category, const NotificationSources &sources)
{
    const bool push = sources.push.hasError();
    const bool inApp = sources.inApp.hasError();
    const bool like = bool(sources.like.error);
    if (!category)
        return inApp || push || like;
    switch (*category) {
    case NotificationSettingsCategory::Chat:
        return push;
    case NotificationSettingsCategory::Interaction:
        return inApp || like;
    case NotificationSettingsCategory::System:
        return inApp || push;
    }
    return false;
}

// Loading is tested first, so a repeated load hides an earlier error or value. A state with
// neither value nor error also reads as failed.
QString NotificationSettingsRows::quietHoursText(const AsyncValue<PushQuietHoursState> &push)
{
    if (push.isLoading())
        return QStringLiteral("加载中");
    if (push.hasError() || !push.hasValue())
        return QStringLiteral("加载失败");
    return push.value().preference.displayText();
}

// Names the switch whose save failed. Four push switches share one general message, whereas group
// messages have their own.
QString NotificationSettingsRows::failureText(NotificationSwitch id)
{
    // There is no default case, so compilers that check enum switches can point out a newly added
    // id.
    switch (id) {
    case NotificationSwitch::MessageSound:
        return QStringLiteral("应用内提示音设置保存失败，请稍后重试");
    case NotificationSwitch::GroupMessage:
        return QStringLiteral("群消息提醒设置保存失败，请稍后重试");
    case NotificationSwitch::FriendRequest:
    case NotificationSwitch::GroupAffairs:
    case NotificationSwitch::AnnouncementPush:
    case NotificationSwitch::SecurityPush:
        return QStringLiteral("推送设置保存失败，请稍后重试");
    case NotificationSwitch::Like:
        return QStringLiteral("保存失败，请稍后重试");
    case NotificationSwitch::Comment:
        return QStringLiteral("评论通知设置保存失败，请稍后重试");
    case NotificationSwitch::NewFollower:
        return QStringLiteral("新粉丝通知设置保存失败，请稍后重试");
    case NotificationSwitch::CommunityUpdate:
        return QStringLiteral("社区更新设置保存失败，请稍后重试");
    case NotificationSwitch::ModerationResult:
        return QStringLiteral("审核结果设置保存失败，请稍后重试");
    case NotificationSwitch::ActivityReminder:
        return QStringLiteral("活动提醒设置保存失败，请稍后重试");
    }
    return {};
}
