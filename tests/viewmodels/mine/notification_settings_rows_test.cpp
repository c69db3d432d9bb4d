/*
 * Checks how loaded, failed or busy notification sources turn into a category's summary text and
 * into the state of its switches. The tests start from loadedSources(), disturb it through direct
 * writes or through editPush and editInApp, and hand the result to NotificationSettingsRows. The
 * sources are plain values, so no server, container or coroutine takes part, and a case is fully
 * described by its edit. The first test pins which summary is told when several could apply, the
 * second when a switch can be used or spins.
 */
#include "viewmodels/mine/notification_settings_rows.h"

#include "viewmodels/mine/notification_settings_controller.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The baseline reads 全部开启 for Chat, so another text in a Chat case must come from that case's own
// edit.
NotificationSources loadedSources()
{
    NotificationSources sources;
    sources.authenticated = true;
    sources.sound = AsyncValue<bool>::data(true);
    // Fields not set here keep their defaults, and the "all on" case depends on those defaults
    // counting as switched on.
    PushQuietHoursState push;
    push.preference.supportsSocialNotifications = true;
    push.preference.supportsBusinessNotifications = true;
    sources.push = AsyncValue<PushQuietHoursState>::data(push);
    NotificationSettingsState inApp;
    // Walking keys() gives the list one available, enabled record per key, so a key added to the
    // controller gets a record without a change here.
    for (const QString &key : NotificationSettingsController::keys())
        inApp.preferences.append(NotificationPreference { key, true, 1, true, std::nullopt });
    sources.inApp = AsyncValue<NotificationSettingsState>::data(inApp);
    // Likes are held apart from the in-app list, so an edit through editInApp does not reach them.
    sources.like.preference = InteractionLike::NotificationPreference { QStringLiteral("interaction_like"), true, true, 1 };
    sources.like.isLoading = false;
    return sources;
}

// Works on a copy and wraps it in a new AsyncValue, because the edit reaches the sources only
// through that reassignment. The push source must hold data when this is called.
void editPush(NotificationSources &sources, const std::function<void(PushQuietHoursState &)> &edit)
{
    PushQuietHoursState push = sources.push.value();
    edit(push);
    sources.push = AsyncValue<PushQuietHoursState>::data(push);
}

// Same copy-and-replace as editPush, for the record with the given key. A key that matches no
// record leaves the preferences as they were.
void editInApp(NotificationSources &sources, const QString &key, const std::function<void(NotificationPreference &)> &edit)
{
    NotificationSettingsState inApp = sources.inApp.value();
    for (NotificationPreference &record : inApp.preferences) {
        if (record.key == key)
            edit(record);
    }
    sources.inApp = AsyncValue<NotificationSettingsState>::data(inApp);
}

TEST(NotificationSettingsRowsTest, CategorySummariesFollowTheFirstRuleThatApplies)
{
    using Category = NotificationSettingsCategory;
    struct Case {
        const char *name;
        std::function<void(NotificationSources &)> edit;
        Category category;
        QString summary;
    };
    const QList<Case> cases {
        { "all on", [](auto &) {}, Category::Chat, QStringLiteral("全部开启") },
        { "signed out", [](auto &s) { s.authenticated = false; }, Category::System, QStringLiteral("登录后设置") },
        { "social pair not offered",
            [](auto &s) { editPush(s, [](auto &p) { p.preference.supportsSocialNotifications = false; }); },
            Category::Chat, QStringLiteral("部分不可用") },
        { "activity reminder missing",
            [](auto &s) {
                editInApp(s, NotificationSettingsController::kActivityReminder, [](auto &r) {
                    // The record is both unavailable and off, yet 部分不可用 is expected rather than
                    // 部分开启: being unavailable is told ahead of being off.
                    r.available = false;
                    r.enabled = false;
                });
            },
            Category::System, QStringLiteral("部分不可用") },
        { "waiting for the chat service", [](auto &s) { editPush(s, [](auto &p) { p.syncPending = true; }); },
            Category::Chat, QStringLiteral("待同步") },
        { "group messages off",
            [](auto &s) { editPush(s, [](auto &p) { p.preference.groupMessageNotificationsEnabled = false; }); },
            Category::Chat, QStringLiteral("部分开启") },
        { "a business save runs in system",
            [](auto &s) {
                // The same edit appears again in the next case with Chat as the category.
                // AccountSecurity belongs to System, so savingField, not the bare saving flag,
                // must decide who reads 保存中.
                editPush(s, [](auto &p) {
                    p.saving = true;
                    p.savingField = PushPreferenceSavingField::AccountSecurity;
                });
            },
            Category::System, QStringLiteral("保存中") },
        { "a business save is not chat's",
            [](auto &s) {
                editPush(s, [](auto &p) {
                    p.saving = true;
                    p.savingField = PushPreferenceSavingField::AccountSecurity;
                });
            },
            Category::Chat, QStringLiteral("全部开启") },
        { "like loading", [](auto &s) { s.like.isLoading = true; }, Category::Interaction, QStringLiteral("加载中") },
        { "in-app failed",
            [](auto &s) {
                // The like source is still loaded here, so one failed source is enough to make the
                // whole category read 加载失败.
                s.inApp = AsyncValue<NotificationSettingsState>::error(std::make_exception_ptr(std::runtime_error("x")));
            },
            Category::Interaction, QStringLiteral("加载失败") },
        { "all interaction off",
            [](auto &s) {
                // Interaction draws on two sources, so 全部关闭 needs the like preference and the
                // three in-app records off together.
                s.like.preference->enabled = false;
                for (const QString &key : { NotificationSettingsController::kComment,
                         NotificationSettingsController::kNewFollower, NotificationSettingsController::kCommunityUpdate })
                    editInApp(s, key, [](auto &r) { r.enabled = false; });
            },
            Category::Interaction, QStringLiteral("全部关闭") },
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, since the edits write into it and would otherwise pile up from
        // case to case.
        NotificationSources sources = loadedSources();
        row.edit(sources);
        EXPECT_EQ(NotificationSettingsRows::summary(row.category, sources), row.summary);
    }
}

TEST(NotificationSettingsRowsTest, SwitchesAreUsableOnlyWhenTheirSourceAllowsIt)
{
    NotificationSources sources = loadedSources();
    editPush(sources, [](auto &p) { p.preference.supportsSocialNotifications = false; });
    editInApp(sources, NotificationSettingsController::kActivityReminder, [](auto &r) { r.available = false; });
    // Captures sources by reference and rebuilds the groups on each call, so it sees the edits
    // made between the checks below. An id found in no group gives a default item.
    const auto item = [&](std::optional<NotificationSettingsCategory> category, NotificationSwitch id) {
        for (const NotificationSwitchGroup &group : NotificationSettingsRows::groups(category, sources)) {
            for (const NotificationSwitchItem &candidate : group.items) {
                if (candidate.id == id)
                    return candidate;
            }
        }
        return NotificationSwitchItem {};
    };
    // GroupMessage does not depend on the social support flag that was just cleared, while
    // FriendRequest and GroupAffairs do.
    EXPECT_TRUE(item(NotificationSettingsCategory::Chat, NotificationSwitch::GroupMessage).enabled);
    EXPECT_FALSE(item(NotificationSettingsCategory::Chat, NotificationSwitch::FriendRequest).enabled);
    EXPECT_FALSE(item(NotificationSettingsCategory::Chat, NotificationSwitch::GroupAffairs).enabled);
    EXPECT_FALSE(item(NotificationSettingsCategory::System, NotificationSwitch::ActivityReminder).enabled);

    // While any push save runs no push switch can be used, and only the saved one spins.
    editPush(sources, [](auto &p) {
        // Social support is restored first, so the running save is what disables FriendRequest
        // below.
        p.preference.supportsSocialNotifications = true;
        p.saving = true;
        p.savingSocial = true;
        p.savingField = PushPreferenceSavingField::FriendRequest;
    });
    const NotificationSwitchItem friendSwitch = item(NotificationSettingsCategory::Chat, NotificationSwitch::FriendRequest);
    EXPECT_TRUE(friendSwitch.busy);
    EXPECT_FALSE(friendSwitch.enabled);
    EXPECT_FALSE(item(NotificationSettingsCategory::Chat, NotificationSwitch::GroupAffairs).busy);
    EXPECT_FALSE(item(NotificationSettingsCategory::Chat, NotificationSwitch::GroupMessage).busy);

    sources.authenticated = false;
    // Asks with no category and for a switch outside the push data, so signing out is shown to
    // reach beyond the push switches.
    EXPECT_FALSE(item(std::nullopt, NotificationSwitch::MessageSound).enabled);
}

} // namespace
