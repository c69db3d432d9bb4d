/*
 * Turns five watched sources into one screen state and sends each user change back to the source
 * that owns it. A notice from any source leads to recompute(), which reads all of them again and
 * replaces the whole state. Changes run as side actions that await the owning notifier. They never
 * touch the rows directly, so a flipped switch shows its new value only once its source reports
 * it.
 */
#include "viewmodels/mine/notification_settings_view_model.h"

#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "viewmodels/mine/notification_preferences_providers.h"
#include "viewmodels/mine/notification_settings_providers.h"

#include <QPointer>

// The container must outlive this holder: both the identity callback and m_container refer to it.
// The callback captures the parameter's address because the base is built before m_container is
// bound.
NotificationSettingsViewModel::NotificationSettingsViewModel(
    ProviderContainer &container, std::optional<NotificationSettingsCategory> category, QObject *parent)
    : ScreenStateHolder(
        NotificationSettingsScreenState {},
        [providers = &container] { return providers->read(sessionIdentityProvider); }, ActionGuard::kDefaultInterval,
        {}, parent)
    , m_container(container)
    , m_category(category)
{
    // A notice that arrives after this object is gone finds a null pointer and does nothing.
    const QPointer<NotificationSettingsViewModel> self(this);
    const auto changed = [self](const auto &) {
        if (self)
            self->recompute();
    };
    // Each listener lives as long as this holder and keeps its source alive meanwhile.
    m_container.listen(this, sessionStoreProvider, changed);
    m_container.listen(this, messageSoundPreferenceProvider, changed);
    m_container.listen(this, pushQuietHoursProvider, changed);
    m_container.listen(this, notificationSettingsProvider, changed);
    m_container.listen(this, notificationPreferencesViewModelProvider, changed);
    // The base starts from an empty state, so the first rows come from this call and need no
    // source to change first.
    recompute();
}

NotificationSettingsViewModel::~NotificationSettingsViewModel() = default;

NotificationSources NotificationSettingsViewModel::sources() const
{
    NotificationSources sources;
    sources.authenticated = m_container.read(sessionStoreProvider).isAuthenticated();
    sources.sound = m_container.read(messageSoundPreferenceProvider);
    sources.push = m_container.read(pushQuietHoursProvider);
    sources.inApp = m_container.read(notificationSettingsProvider);
    sources.like = m_container.read(notificationPreferencesViewModelProvider);
    return sources;
}

// Works from a single snapshot, so the rows, summaries and flags of one state agree with each
// other.
void NotificationSettingsViewModel::recompute()
{
    const NotificationSources now = sources();
    NotificationSettingsScreenState next;
    next.loadFailed = NotificationSettingsRows::loadFailed(m_category, now);
    // This flag and quietHoursBusy need only a value, so they still hold while a reload or an
    // error carries the earlier preference along.
    next.syncPending = now.push.hasValue() && now.push.value().syncPending;
    next.groups = NotificationSettingsRows::groups(m_category, now);
    next.quietHoursText = NotificationSettingsRows::quietHoursText(now.push);
    next.quietHoursBusy = now.push.hasValue() && now.push.value().saving;
    // Stricter than the flags above: a tap may edit only a settled preference. With an old value
    // kept during a reload, quietHoursBusy can be true while quietHoursPreference stays empty.
    if (now.push.hasValue() && !now.push.isLoading() && !now.push.hasError())
        next.quietHoursPreference = now.push.value().preference;
    // Built for category screens too. The order follows notificationSettingsCategories(), so a
    // summary is matched to its category by position.
    for (const NotificationSettingsCategoryInfo &info : notificationSettingsCategories())
        next.summaries.append(NotificationSettingsRows::summary(info.value, now));
    setState(std::move(next));
}

// Awaits the notifier that owns the switch, so its exception reaches the side action in
// setSwitch(). There is no default branch: an enumerator without a case would run to the end and
// save nothing.
QCoro::Task<void> NotificationSettingsViewModel::change(NotificationSwitch id, bool value)
{
    switch (id) {
    case NotificationSwitch::MessageSound:
        co_await m_container.read(messageSoundPreferenceProvider.notifier())->setEnabled(value);
        co_return;
    case NotificationSwitch::GroupMessage:
        co_await m_container.read(pushQuietHoursProvider.notifier())->setGroupMessageNotificationsEnabled(value);
        co_return;
    case NotificationSwitch::FriendRequest:
    case NotificationSwitch::GroupAffairs:
        // One setter serves both switches, with the value first and the selector second: turning
        // GroupAffairs on passes (true, false).
        co_await m_container.read(pushQuietHoursProvider.notifier())
            ->setSocialNotificationsEnabled(value, id == NotificationSwitch::FriendRequest);
        co_return;
    case NotificationSwitch::AnnouncementPush:
    case NotificationSwitch::SecurityPush:
        // Here the selector comes first and the value second, the reverse of the social setter:
        // turning SecurityPush on passes (false, true).
        co_await m_container.read(pushQuietHoursProvider.notifier())
            ->setBusinessNotificationsEnabled(id == NotificationSwitch::AnnouncementPush, value);
        co_return;
    case NotificationSwitch::Like:
        co_await m_container.read(notificationPreferencesViewModelProvider.notifier())->setInteractionLike(value);
        co_return;
    case NotificationSwitch::Comment:
        co_await m_container.read(notificationSettingsProvider.notifier())->setCommentNotificationsEnabled(value);
        co_return;
    case NotificationSwitch::NewFollower:
        co_await m_container.read(notificationSettingsProvider.notifier())->setNewFollowerNotificationsEnabled(value);
        co_return;
    case NotificationSwitch::CommunityUpdate:
        co_await m_container.read(notificationSettingsProvider.notifier())->setCommunityUpdatesEnabled(value);
        co_return;
    case NotificationSwitch::ModerationResult:
        co_await m_container.read(notificationSettingsProvider.notifier())->setModerationResultsEnabled(value);
        co_return;
    case NotificationSwitch::ActivityReminder:
        co_await m_container.read(notificationSettingsProvider.notifier())->setActivityRemindersEnabled(value);
        co_return;
    }
}

// The false marks the toast as a failure; saveQuietHours() sends true for its success toast.
void NotificationSettingsViewModel::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message, false);
}

// Success is silent, as the changed row is the answer; only a failure raises a toast.
QCoro::Task<void> NotificationSettingsViewModel::setSwitch(NotificationSwitch id, bool value)
{
    // The sound switch is kept on this device: its one text covers every failure.
    const bool oneText = id == NotificationSwitch::MessageSound;
    const QString text = NotificationSettingsRows::failureText(id);
    auto running = runSideAction(
        [this, id, value](ScreenAction &action) -> QCoro::Task<void> { co_await action.wait(change(id, value)); },
        [this, oneText, text](const ScreenActionFailure &failure) {
            // A cancelled save stays quiet. For any other failure, MessageSound shows its fixed
            // text even if the failure has a message, while the other switches show the failure's
            // message.
            if (!isCancellation(failure.error))
                showActionError(oneText ? text : failure.message);
        },
        text);
    co_await std::move(running);
}

QCoro::Task<void> NotificationSettingsViewModel::saveQuietHours(QuietHoursSelection selection)
{
    auto running = runSideAction(
        [this, selection](ScreenAction &action) -> QCoro::Task<void> {
            // Must finish before the success toast: a refused save throws here, skips the toast
            // and ends in the failure handler below.
            co_await action.wait(m_container.read(pushQuietHoursProvider.notifier())
                                     ->save(selection.mode, selection.startMinute, selection.endMinute));
            Q_EMIT toastRequested(QStringLiteral("免打扰时段已保存"), true);
        },
        // Whatever refused the period, the editor says the one text.
        [this](const ScreenActionFailure &failure) {
            // The failure's own message is ignored on purpose, and a cancellation shows nothing.
            if (!isCancellation(failure.error))
                showActionError(QStringLiteral("保存失败，请稍后重试"));
        });
    co_await std::move(running);
}

// Retries only the sources whose snapshot holds an error, so those that loaded keep their values.
// The snapshot is taken once, before the first invalidation, so that resetting one source cannot
// sway the later checks.
void NotificationSettingsViewModel::retryLoad()
{
    const NotificationSources now = sources();
    if (now.push.hasError())
        m_container.invalidate(pushQuietHoursProvider);
    if (now.inApp.hasError())
        m_container.invalidate(notificationSettingsProvider);
    // The like state is a plain struct with its own error field, and it is reloaded through its
    // notifier instead of being invalidated. Nobody awaits the refresh; its outcome arrives
    // through the listener.
    if (now.like.error)
        fireAndForget(m_container.read(notificationPreferencesViewModelProvider.notifier())->refresh());
}

void NotificationSettingsViewModel::retrySync()
{
    // Not awaited and without a toast: a change of syncPending reaches the screen through the push
    // listener.
    fireAndForget(m_container.read(pushQuietHoursProvider.notifier())->retrySync());
}
