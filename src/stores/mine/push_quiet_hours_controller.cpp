/*
 * Holds the push preferences of the signed-in account and saves changes to them one at a time.
 * build starts the first load, and an identity change starts another. Each load makes a new cancel
 * token, and after every wait owns() must confirm token, identity and session before state is
 * published. The setters fill a SaveRequest for saveWith, which shows a saving state, sends the
 * update with the loaded version and publishes the reply, or puts the former state back on
 * failure.
 */
#include "stores/mine/push_quiet_hours_controller.h"

#include "api/client/api_exception.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "async/cancelled_error.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/changes/stale_change.h"
#include "services/im/im_notification_preference_providers.h"
#include "stores/mine/im_push_quiet_hours_sync.h"
#include "stores/mine/push_quiet_hours_sync.h"
#include "utils/client_error.h"

#include <QPointer>

namespace {

constexpr qint64 kPushStaleVersion = 40904;
constexpr QStringView kPushDisposed = u"页面已销毁";
constexpr QStringView kSaveDropped = u"免打扰设置的账号上下文已变化";

// Rethrows the failure to learn its type, so it must not be null. Anything but an ApiException
// with the stale code gives false.
bool isStalePushFailure(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &api) {
        return api.code() == kPushStaleVersion;
    } catch (...) {
        return false;
    }
}

// A state with no save running: the saving fields are not carried over but keep their defaults.
PushQuietHoursState idle(PushPreference preference, bool syncPending)
{
    PushQuietHoursState state;
    state.preference = std::move(preference);
    state.syncPending = syncPending;
    return state;
}

} // namespace

QString pushPreferenceSavingFieldText(PushPreferenceSavingField field)
{
    switch (field) {
    case PushPreferenceSavingField::FriendRequest:
        return QStringLiteral("PushPreferenceSavingField.friendRequest");
    case PushPreferenceSavingField::GroupAffairs:
        return QStringLiteral("PushPreferenceSavingField.groupAffairs");
    case PushPreferenceSavingField::AnnouncementActivity:
        return QStringLiteral("PushPreferenceSavingField.announcementActivity");
    case PushPreferenceSavingField::AccountSecurity:
        return QStringLiteral("PushPreferenceSavingField.accountSecurity");
    }
    // Reached only by a value outside the enumerators above.
    return {};
}

PushQuietHoursController::PushQuietHoursController()
    : StateHolder<AsyncValue<PushQuietHoursState>>(AsyncValue<PushQuietHoursState>::loading())
{
}

// Cancelling the token tells a running request to stop; its coroutine then finds its QPointer null
// and touches nothing.
PushQuietHoursController::~PushQuietHoursController()
{
    if (m_token)
        m_token->cancel(kPushDisposed.toString());
}

void PushQuietHoursController::build(Ref &ref)
{
    m_ref.emplace(ref);
    // The callbacks hold a QPointer because they may run after the controller is gone.
    const QPointer<PushQuietHoursController> self(this);
    // A cancelled token makes owns() false, so replies arriving after disposal are dropped.
    ref.onDispose([self] {
        if (self && self->m_token)
            self->m_token->cancel(kPushDisposed.toString());
    });
    ref.listen(sessionIdentityProvider, [self](const SessionIdentity &) {
        if (self)
            self->load();
    });
    ref.listen(imNotificationPreferencePendingProvider, [self](const QSet<QString> &keys) {
        if (!self || !self->owns(self->m_token))
            return;
        const std::optional<PushQuietHoursState> state = self->current();
        // Left alone during a save, because publishing an idle state would clear the saving flag
        // and let a second save start. The save sets the pending mark itself when it ends.
        if (state && !state->saving)
            self->publish(idle(state->preference, keys.contains(ImNotificationPreferencePending::kAccountKey)));
    });
    // Comes after m_ref is set, since load reads the identity through it.
    load();
}

void PushQuietHoursController::load()
{
    // The identity is stored before the load starts, because runLoad checks it and owns() compares
    // against it.
    m_identity = m_ref->read(sessionIdentityProvider);
    // Replies still on their way for the former token are dropped by owns().
    if (m_token)
        m_token->cancel(QStringLiteral("账号上下文已变化"));
    m_token = CancelToken::create();
    setState(AsyncValue<PushQuietHoursState>::loading());
    fireAndForget(runLoad(m_token));
}

QCoro::Task<void> PushQuietHoursController::runLoad(CancelTokenPtr token)
{
    const QPointer<PushQuietHoursController> self(this);
    // The account id must be a whole number. An absent id or one like "12a" ends in the
    // not-signed-in error without a request.
    bool numeric = false;
    (void)m_identity.userId.value_or(QString()).toLongLong(&numeric);
    if (!numeric) {
        setState(AsyncValue<PushQuietHoursState>::error(
            std::make_exception_ptr(ClientError(ClientError::Domain::Session, ClientError::Kind::State, kNotSignedIn, true)), kNotSignedIn));
        co_return;
    }
    const std::shared_ptr<PushPreferenceRepository> repository = m_ref->read(pushPreferenceRepositoryProvider);
    // Carries the result out of the try block, so an exception raised while the state is being set
    // is not taken for a failed fetch.
    std::optional<AsyncValue<PushQuietHoursState>> outcome;
    try {
        PushPreference fetched = co_await repository->fetch(token);
        // Needed before self is used for the pending mark: the controller may have been destroyed
        // during the fetch.
        if (!self || !self->owns(token))
            co_return;
        outcome.emplace(AsyncValue<PushQuietHoursState>::data(idle(std::move(fetched), self->pendingAccount())));
    } catch (...) {
        outcome.emplace(AsyncValue<PushQuietHoursState>::error(std::current_exception()));
    }
    if (self && self->owns(token))
        self->setState(std::move(*outcome));
}

// True only while the token is the current one and the account is unchanged. The identity is read
// afresh, so a change counts even before the listener has started a new load. The ref is tested
// for being mounted before anything is read through it.
bool PushQuietHoursController::owns(const CancelTokenPtr &token) const
{
    if (!token || token->isCancelled() || token != m_token || !m_ref || !m_ref->mounted())
        return false;
    if (m_ref->read(sessionIdentityProvider) != m_identity)
        return false;
    return !m_ref->read(sessionTerminationBarrierProvider);
}

bool PushQuietHoursController::pendingAccount() const
{
    return m_ref && m_ref->mounted()
        && m_ref->read(imNotificationPreferencePendingProvider).contains(ImNotificationPreferencePending::kAccountKey);
}

std::optional<PushQuietHoursState> PushQuietHoursController::current() const
{
    if (!state().hasValue())
        return std::nullopt;
    return state().value();
}

void PushQuietHoursController::publish(PushQuietHoursState next)
{
    setState(AsyncValue<PushQuietHoursState>::data(std::move(next)));
}

// Every update carries the quiet hours, so a change to another switch sends the loaded ones again;
// otherwise it would overwrite them with defaults.
PushQuietHoursController::SaveRequest PushQuietHoursController::keepQuietHours(const PushPreference &preference) const
{
    SaveRequest request;
    request.mode = preference.quietMode;
    request.startMinute = preference.quietStartMinute;
    request.endMinute = preference.quietEndMinute;
    return request;
}

QCoro::Task<void> PushQuietHoursController::setGroupMessageNotificationsEnabled(bool enabled)
{
    const std::optional<PushQuietHoursState> state = current();
    if (!state)
        throw CancelledError(kSaveDropped.toString());
    SaveRequest request = keepQuietHours(state->preference);
    // Sets no savingSocial, unlike the social and business switches, so saveWith runs the chat
    // sync after this save.
    request.groupMessage = enabled;
    co_await saveWith(std::move(request));
}

QCoro::Task<void> PushQuietHoursController::setSocialNotificationsEnabled(bool enabled, bool friendRequest)
{
    const std::optional<PushQuietHoursState> state = current();
    if (!state)
        throw CancelledError(kSaveDropped.toString());
    // Ends quietly with nothing sent, whereas a state that is not loaded throws.
    if (!state->preference.supportsSocialNotifications)
        co_return;
    SaveRequest request = keepQuietHours(state->preference);
    request.savingSocial = true;
    if (friendRequest) {
        request.savingField = PushPreferenceSavingField::FriendRequest;
        request.friendRequest = enabled;
    } else {
        request.savingField = PushPreferenceSavingField::GroupAffairs;
        request.groupAffairs = enabled;
    }
    co_await saveWith(std::move(request));
}

QCoro::Task<void> PushQuietHoursController::setBusinessNotificationsEnabled(bool announcement, bool enabled)
{
    const std::optional<PushQuietHoursState> state = current();
    if (!state)
        throw CancelledError(kSaveDropped.toString());
    if (!state->preference.supportsBusinessNotifications)
        co_return;
    SaveRequest request = keepQuietHours(state->preference);
    // The business switches share this flag with the social ones; it makes saveWith skip the chat
    // sync. savingField tells which switch is busy.
    request.savingSocial = true;
    if (announcement) {
        request.savingField = PushPreferenceSavingField::AnnouncementActivity;
        request.announcementActivity = enabled;
    } else {
        request.savingField = PushPreferenceSavingField::AccountSecurity;
        request.accountSecurity = enabled;
    }
    co_await saveWith(std::move(request));
}

// Does not look at the loaded state itself; saveWith refuses when there is none.
QCoro::Task<void> PushQuietHoursController::save(
    PushQuietMode mode, std::optional<qint64> startMinute, std::optional<qint64> endMinute)
{
    SaveRequest request;
    request.mode = mode;
    request.startMinute = startMinute;
    request.endMinute = endMinute;
    request.quietHours = true;
    co_await saveWith(std::move(request));
}

QCoro::Task<void> PushQuietHoursController::saveWith(SaveRequest request)
{
    const QPointer<PushQuietHoursController> self(this);
    // Serves three ends: the version to send, the values for fields left out, and the state to
    // return to on failure.
    const std::optional<PushQuietHoursState> before = current();
    const CancelTokenPtr token = m_token;
    // Nothing is sent, so the caller must not read this as saved.
    if (!before || before->saving || !token || !owns(token))
        throw CancelledError(kSaveDropped.toString());
    // Published with no suspension after the check above, so a second save finds saving set and is
    // refused.
    PushQuietHoursState saving = *before;
    saving.saving = true;
    saving.syncPending = false;
    saving.savingQuietHours = request.quietHours;
    saving.savingSocial = request.savingSocial;
    saving.savingField = request.savingField;
    publish(saving);

    PushPreferenceUpdate update;
    update.quietMode = request.mode;
    update.startMinute = request.startMinute;
    update.endMinute = request.endMinute;
    // The version this change was based on. If the update fails with the stale code, recoverStale
    // fetches the newer preference.
    update.expectedVersion = before->preference.version;
    // Always sent, with the loaded value when unchanged, while the other switches stay empty
    // unless changed. Turning friend requests off sends false for that one, nothing for group
    // affairs, and the group message value as loaded.
    update.groupMessageNotificationsEnabled
        = request.groupMessage.value_or(before->preference.groupMessageNotificationsEnabled);
    update.friendRequestNotificationsEnabled = request.friendRequest;
    update.groupAffairsNotificationsEnabled = request.groupAffairs;
    update.announcementActivityPushEnabled = request.announcementActivity;
    update.accountSecurityPushEnabled = request.accountSecurity;

    const std::shared_ptr<PushPreferenceRepository> repository = m_ref->read(pushPreferenceRepositoryProvider);
    // Kept in a variable because C++ allows no co_await inside a catch block, and the recovery
    // below has to wait.
    std::exception_ptr failure;
    std::optional<PushPreference> saved;
    try {
        saved = co_await repository->update(update, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->owns(token)) {
        // The reply reached the server; only a lost failure must not read as a success.
        if (failure)
            throw CancelledError(kSaveDropped.toString());
        co_return;
    }
    if (!failure) {
        // No chat sync follows these saves, so the pending mark stays as it was before.
        if (request.savingSocial) {
            self->publish(idle(*saved, before->syncPending));
            co_return;
        }
        // Marked pending until the sync has ended; syncAfterSave publishes the outcome.
        self->publish(idle(*saved, true));
        co_await self->syncAfterSave(token, *saved);
        co_return;
    }
    // The old state returns before the recovery fetch, so the switch is not left saving if that
    // fetch fails too.
    self->publish(*before);
    // The caller gets the stale failure even when the recovery succeeds: the fresh preference is
    // shown, but the change was not saved.
    if (isStalePushFailure(failure))
        co_await self->recoverStale(token, before->syncPending);
    std::rethrow_exception(failure);
}

// A failed sync does not fail the save, which the server has already accepted; it only leaves the
// pending mark set.
QCoro::Task<void> PushQuietHoursController::syncAfterSave(CancelTokenPtr token, PushPreference saved)
{
    const QPointer<PushQuietHoursController> self(this);
    const std::shared_ptr<PushQuietHoursSync> sync = m_ref->read(pushQuietHoursSyncProvider);
    bool synced = true;
    try {
        co_await sync->syncIfConnected();
    } catch (...) {
        synced = false;
    }
    if (!self || !self->owns(token))
        co_return;
    const std::optional<PushQuietHoursState> now = self->current();
    // If another save replaced version 6 with version 7 during the wait, the result for version 6
    // is dropped.
    if (now && now->preference.version == saved.version)
        self->publish(idle(std::move(saved), !synced));
}

// Replaces the restored state with the server's current preference and keeps the earlier pending
// mark, as nothing was synced.
QCoro::Task<void> PushQuietHoursController::recoverStale(CancelTokenPtr token, bool syncPending)
{
    const QPointer<PushQuietHoursController> self(this);
    const std::shared_ptr<PushPreferenceRepository> repository = m_ref->read(pushPreferenceRepositoryProvider);
    try {
        PushPreference fresh = co_await repository->fetch(token);
        if (self && self->owns(token))
            self->publish(idle(std::move(fresh), syncPending));
    } catch (...) {
        // The update's own failure is what the caller hears about.
    }
}

// Runs only the chat sync again and sends no preference to the server. Without a loaded state or a
// current token it ends quietly.
QCoro::Task<void> PushQuietHoursController::retrySync()
{
    const QPointer<PushQuietHoursController> self(this);
    const std::optional<PushQuietHoursState> state = current();
    const CancelTokenPtr token = m_token;
    if (!state || !token || !owns(token))
        co_return;
    const qint64 version = state->preference.version;
    try {
        const std::shared_ptr<PushQuietHoursSync> sync = m_ref->read(pushQuietHoursSyncProvider);
        co_await sync->syncIfConnected();
    } catch (...) {
        // The pending mark stays as it is, so the retry can be repeated.
        co_return;
    }
    if (!self || !self->owns(token))
        co_return;
    const std::optional<PushQuietHoursState> now = self->current();
    // Clears the mark only if the preference still has the version the sync was started for.
    if (now && now->preference.version == version)
        self->publish(idle(now->preference, false));
}

const NotifierProvider<PushQuietHoursController> pushQuietHoursProvider
    = NotifierProvider<PushQuietHoursController>::autoDispose("pushQuietHoursProvider", [](Ref &ref) {
          StaleChange::reloadOn(ref, kPushQuietHoursKind);
          auto controller = std::make_shared<PushQuietHoursController>();
          // Must run before the controller is used, because m_ref is empty until then.
          controller->build(ref);
          return controller;
      });

const Provider<std::shared_ptr<PushQuietHoursSync>> pushQuietHoursSyncProvider(
    "pushQuietHoursSyncProvider", [](Ref &ref) -> std::shared_ptr<PushQuietHoursSync> {
        return std::make_shared<ImPushQuietHoursSync>(ref);
    });

std::optional<PushPreference> loadedPushPreference(const AsyncValue<PushQuietHoursState> &state)
{
    // A state that is loading or failed gives none, even if it still holds an earlier value.
    if (state.isLoading() || state.hasError() || !state.hasValue())
        return std::nullopt;
    return state.value().preference;
}
