/*
 * Drives the chat settings page of one friend: it loads the preference from the server, saves
 * changes to it and mirrors the shared stores into the page's state. Changes made through update()
 * end in recompute(), which derives the name, remark, guard and pending fields again, so those are
 * not to be set by hand. A loaded or saved preference is also offered to the pin and remark
 * stores, whose listeners bring it back here. Work that waits must check afterwards that the
 * holder still exists and that the session is the one it started in. The constructor only
 * subscribes; start() triggers the first load.
 */
#include "viewmodels/messages/c2c_chat_settings_view_model.h"

#include "api/client/api_exception.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/incoming_message_alert_policy.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/conversation_pins.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/text.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"

#include <QPointer>
#include <QTimer>

namespace {

// When a save fails with this code, save() loads the preference again, so that the next attempt
// sends a fresh version.
constexpr qint64 kStaleVersionCode = 40904;

// Whether the container still serves the session the work started in: the store updates of a save need no page.
bool sameSession(ProviderContainer &container, const SessionIdentity &identity)
{
    // The barrier counts as a changed session even while the identity still compares equal, so
    // results that arrive during sign-out are dropped.
    return container.read(sessionIdentityProvider) == identity && !container.read(sessionTerminationBarrierProvider);
}

// Offers a preference the server gave to the shared pin and remark stores.
void offerToStores(ProviderContainer &container, const C2cChatSettingsArgs &args,
    const FriendConversationPreference &preference, std::optional<qint64> readRevision)
{
    container.read(conversationPinsProvider.notifier())
        ->offer(ImConversationKey::c2c(args.peerImUserId.trimmed()), preference.pinned, preference.version);
    // Both stores are keyed by the trimmed peer id, the same form storedRemark() and
    // conversationKey() look up. load() passes the revision it noted before its request; save()
    // has none to pass.
    container.read(friendConversationRemarksProvider.notifier())
        ->offer(args.peerImUserId.trimmed(), preference.conversationRemark, args.friendUserId, preference.version,
            readRevision);
}

} // namespace

C2cChatSettingsViewModel::C2cChatSettingsViewModel(
    ProviderContainer &container, C2cChatSettingsArgs args, QObject *parent)
    : ScreenStateHolder<C2cChatSettingsState>(C2cChatSettingsState {},
          [&container] { return container.read(sessionIdentityProvider); }, std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_args(std::move(args))
    , m_identity(container.read(sessionIdentityProvider))
{
    // The returned check holds a guarded pointer, so it answers false after this holder is
    // destroyed instead of touching freed memory.
    setActionScope([this] {
        const QPointer<C2cChatSettingsViewModel> self(this);
        return std::function<bool()>([self] { return self && self->isCurrent(); });
    });
    const QPointer<C2cChatSettingsViewModel> self(this);
    const auto changed = [self](const auto &) {
        if (self)
            self->recompute();
    };
    // Each listener lives as long as this holder and keeps its store alive meanwhile.
    m_container.listen(this, friendConversationRemarksProvider, changed);
    m_container.listen(this, imNotificationPreferencePendingProvider, changed);
    m_container.listen(this, c2cGuardSyncReadyProvider, changed);
    // The two guard sources go through guardsChanged() rather than plain recompute(), because a
    // change there can also mean that the page has to load again.
    m_container.listen(this, c2cTerminatedPeersProvider, [self](const auto &) {
        if (self)
            self->guardsChanged();
    });
    m_container.listen(this, c2cGuardSnapshotProvider, [self](const auto &) {
        if (self)
            self->guardsChanged();
    });
    // The starting values for guardsChanged(), which detects a reopened chat by comparing with the
    // previous ones. They must be read before the first notification is handled.
    m_peerWasTerminated = m_container.read(c2cTerminatedPeersProvider).contains(m_args.peerImUserId.trimmed());
    m_couldOpen = m_container.read(c2cGuardSnapshotProvider).canOpen(conversationKey());
    recompute();
}

C2cChatSettingsViewModel::~C2cChatSettingsViewModel() = default;

ImConversationKey C2cChatSettingsViewModel::conversationKey() const
{
    return ImConversationKey::c2c(m_args.peerImUserId.trimmed());
}

QString C2cChatSettingsViewModel::nickname() const
{
    const QString title = Text::trim(m_args.title.value_or(QString()));
    return title.isEmpty() ? kFallbackName : title;
}

QString C2cChatSettingsViewModel::errorMessage() const
{
    // Both flags are needed: guardReady is what load() last recorded, syncReady is the store's
    // present value. With either one false the page says that the guard is unknown, even if the
    // preference request itself failed.
    return state().guardReady && state().syncReady ? kLoadFailed : kGuardUnknown;
}

bool C2cChatSettingsViewModel::isCurrent() const
{
    return sameSession(m_container, m_identity);
}

std::optional<QString> C2cChatSettingsViewModel::storedRemark() const
{
    const QString remark = m_container.read(friendConversationRemarksProvider).value(m_args.peerImUserId.trimmed());
    // A remark of blanks only counts as none, so the display name falls back to the nickname. Any
    // other remark is returned untrimmed.
    if (!remark.trimmed().isEmpty())
        return remark;
    return std::nullopt;
}

void C2cChatSettingsViewModel::update(const std::function<void(C2cChatSettingsState &)> &change)
{
    // Works on a copy and publishes it whole, then recomputes, so a change never has to care about
    // the derived fields.
    C2cChatSettingsState next = state();
    change(next);
    setState(std::move(next));
    recompute();
}

void C2cChatSettingsViewModel::recompute()
{
    C2cChatSettingsState next = state();
    const QString peer = m_args.peerImUserId.trimmed();
    next.remark = storedRemark();
    next.displayName = next.remark.value_or(nickname());
    next.syncReady = m_container.read(c2cGuardSyncReadyProvider);
    // An ended relationship is reported only once the guard is confirmed; until then the field
    // stays false whatever the two peer sets contain. After that, either set naming the peer is
    // enough.
    next.relationshipEnded = next.guardReady && next.syncReady
        && (m_container.read(c2cTerminatedPeersProvider).contains(peer)
            || m_container.read(c2cGuardSnapshotProvider).terminatedPeers().contains(peer));
    const QSet<QString> &pending = m_container.read(imNotificationPreferencePendingProvider);
    // The pending set mixes pins and mutes, told apart by prefix: a pin entry carries the
    // conversation key's value, a mute entry the bare peer id.
    next.pinPending = pending.contains(QStringLiteral("pin:") + conversationKey().value());
    next.notificationPending = pending.contains(QStringLiteral("c2c:") + peer);
    setState(std::move(next));
}

// The page loads again by itself when the chat with the peer opens again.
void C2cChatSettingsViewModel::guardsChanged()
{
    const bool terminated = m_container.read(c2cTerminatedPeersProvider).contains(m_args.peerImUserId.trimmed());
    const bool canOpen = m_container.read(c2cGuardSnapshotProvider).canOpen(conversationKey());
    // Only a transition counts. A peer that goes from terminated to not terminated, or canOpen
    // going from false to true, triggers a load; canOpen staying true does not.
    const bool reopened = (m_peerWasTerminated && !terminated) || (!m_couldOpen && canOpen);
    // The new values are stored before anything else runs, so the same transition is not seen
    // twice.
    m_peerWasTerminated = terminated;
    m_couldOpen = canOpen;
    recompute();
    if (reopened)
        scheduleLoad();
}

void C2cChatSettingsViewModel::start()
{
    scheduleLoad();
}

void C2cChatSettingsViewModel::scheduleLoad()
{
    const QPointer<C2cChatSettingsViewModel> self(this);
    // Waits for the next turn of the event loop, so a load never starts inside a store
    // notification. The conditions are tested when the timer fires, and calls that pile up
    // collapse into one load while the first is still waiting.
    QTimer::singleShot(0, this, [self] {
        if (self && self->isCurrent() && !self->m_loadInFlight)
            fireAndForget(self->load());
    });
}

QCoro::Task<void> C2cChatSettingsViewModel::load()
{
    // Repeats the checks of scheduleLoad() because save() calls this directly.
    if (!isCurrent() || m_loadInFlight)
        co_return;
    m_loadInFlight = true;
    const QPointer<C2cChatSettingsViewModel> self(this);
    ProviderContainer *container = &m_container;
    update([&](C2cChatSettingsState &s) {
        s.loading = true;
        s.error.reset();
        s.guardReady = container->read(c2cGuardSyncReadyProvider);
    });

    // The guard refresh runs beside the load; its failure only leaves the guard unconfirmed.
    if (const C2cGuardSynchronize synchronize = m_container.read(c2cGuardSynchronizeProvider)) {
        // The coroutine gets its values as parameters, which are copied into its frame. Captures
        // would die with the temporary lambda at the first suspension.
        fireAndForget(
            [](QPointer<C2cChatSettingsViewModel> self, C2cGuardSynchronize synchronize) -> QCoro::Task<void> {
                try {
                    co_await synchronize();
                } catch (...) {
                }
                if (self && self->isCurrent())
                    self->update([&](C2cChatSettingsState &s) {
                        s.guardReady = self->m_container.read(c2cGuardSyncReadyProvider);
                    });
            }(self, synchronize));
    }

    // Noted before the request goes out, so the remark store is told which state the answer was
    // requested from, not what the state had become by the time it arrived.
    const qint64 readRevision = m_container.read(friendConversationRemarksProvider.notifier())->revision();
    const std::shared_ptr<FriendRepository> repository = m_container.read(friendRepositoryProvider);
    std::optional<FriendConversationPreference> loaded;
    std::optional<QString> failure;
    try {
        auto fetching = repository->fetchConversationPreference(m_args.friendUserId);
        loaded = co_await std::move(fetching);
    } catch (...) {
        failure = ScreenActionRunner::messageOf(std::current_exception(), kLoadFailed);
    }
    // The flag below is a member, so the holder's existence has to be settled first.
    if (!self)
        co_return;
    m_loadInFlight = false;
    // The answer belongs to an earlier session: it reaches neither the stores nor the state, and
    // the page keeps showing that it loads.
    if (!isCurrent()) {
        update([](C2cChatSettingsState &s) { s.loading = true; });
        co_return;
    }
    if (loaded)
        offerToStores(m_container, m_args, *loaded, readRevision);
    // A failed load leaves the preference of an earlier one in place and only adds the error; a
    // successful one sets the error to none.
    update([&](C2cChatSettingsState &s) {
        if (loaded)
            s.preference = loaded;
        s.error = failure;
        s.loading = false;
    });
}

QCoro::Task<void> C2cChatSettingsViewModel::save(C2cPreferenceChange change)
{
    // A loaded preference is required because its version goes with the request.
    if (state().busy || !isCurrent() || !state().preference)
        co_return;
    // The store updates below work from the container, so they also complete after the page has closed.
    ProviderContainer *container = &m_container;
    // Copied before the wait, since the members are gone if the page closes meanwhile.
    const C2cChatSettingsArgs args = m_args;
    const SessionIdentity identity = m_identity;
    const QPointer<C2cChatSettingsViewModel> self(this);
    const std::shared_ptr<FriendRepository> repository = m_container.read(friendRepositoryProvider);
    const qint64 version = state().preference->version;
    update([](C2cChatSettingsState &s) { s.busy = true; });

    std::optional<FriendConversationPreference> saved;
    std::optional<QString> failure;
    bool stale = false;
    try {
        auto saving = repository->updateConversationPreference(
            args.friendUserId, version, change.muteNotifications, change.pinned, change.conversationRemark);
        saved = co_await std::move(saving);
    } catch (const ApiException &error) {
        failure = error.message();
        stale = error.code() == kStaleVersionCode;
    } catch (...) {
        failure = kSaveFailed;
    }
    // From here on the stores of the current session are written, so an answer for another session
    // must stop here.
    if (!sameSession(*container, identity))
        co_return;
    if (saved) {
        // Only the page's own state depends on the page. The offers and the mute notice that
        // follow go out even if it has closed.
        if (self)
            self->update([&](C2cChatSettingsState &s) { s.preference = saved; });
        offerToStores(*container, args, *saved, std::nullopt);
        if (change.muteNotifications)
            StaleChange::publish(
                *container->read(entityChangeBusProvider), kFriendConversationMuteKind, args.peerImUserId.trimmed());
    }
    if (!self)
        co_return;
    // Released before the follow-up work, so a waiting pin submission or reload does not keep the
    // controls blocked.
    update([](C2cChatSettingsState &s) { s.busy = false; });
    // Passes on the pin and version the server answered with, not the requested ones, so the chat
    // service receives what was really stored.
    if (saved && change.pinned)
        submitPin(saved->pinned, saved->version);
    if (failure) {
        Q_EMIT toastRequested(*failure, true);
        // The refused change is not sent again: the reload brings the current version and the user
        // repeats the edit.
        if (stale)
            fireAndForget(load());
    }
}

void C2cChatSettingsViewModel::submitPin(bool pinned, qint64 version)
{
    const std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer
        = m_container.read(imNotificationPreferenceSynchronizerProvider);
    const std::shared_ptr<ImChatClient> client = m_container.read(imChatClientProvider);
    const QPointer<C2cChatSettingsViewModel> self(this);
    const auto failed = [self] {
        if (self && self->isCurrent())
            Q_EMIT self->toastRequested(kPinWaiting, false);
    };
    // With no synchronizer or client the pin cannot be submitted now. The user is told so, and the
    // preference already saved on the server stays as it is.
    if (!synchronizer || !client) {
        failed();
        return;
    }
    // The parameters own the synchronizer and the client for the whole wait, so the submission can
    // finish after the page has closed.
    fireAndForget(
        [](std::shared_ptr<ImNotificationPreferenceSynchronizer> synchronizer, std::shared_ptr<ImChatClient> client,
            ImConversationKey key, bool pinned, qint64 version, std::function<void()> failed) -> QCoro::Task<void> {
            try {
                co_await synchronizer->submitConversationPin(*client, key, pinned, version);
            } catch (...) {
                failed();
            }
        }(synchronizer, client, conversationKey(), pinned, version, failed));
}

void C2cChatSettingsViewModel::retryPin()
{
    if (!isCurrent() || !state().preference)
        return;
    // Repeats only the submission, with the pin and version last received; the server preference
    // is not saved again.
    submitPin(state().preference->pinned, state().preference->version);
}

QCoro::Task<void> C2cChatSettingsViewModel::editRemark(
    std::function<QCoro::Task<std::optional<QString>>(QString initial)> ask)
{
    if (state().busy || !isCurrent() || !state().preference)
        co_return;
    const QPointer<C2cChatSettingsViewModel> self(this);
    // The state is not marked busy while the question is open, so another save may start
    // meanwhile. The busy check in save() then drops this edit.
    const std::optional<QString> text = co_await ask(state().remark.value_or(QString()));
    // No value means the question was cancelled. An empty text is a value and continues.
    if (!self || !text || !isCurrent())
        co_return;
    // The fields are positional: mute, pin, remark. The first two stay unset and so unchanged,
    // while an answer of blanks becomes a set but empty remark, which differs from leaving the
    // remark alone.
    C2cPreferenceChange change { std::nullopt, std::nullopt, Text::trim(*text) };
    co_await save(std::move(change));
}

QCoro::Task<void> C2cChatSettingsViewModel::clearHistory(std::function<QCoro::Task<bool>()> confirm)
{
    if (state().clearing || state().busy || !isCurrent())
        co_return;
    const QPointer<C2cChatSettingsViewModel> self(this);
    // Set before the question appears, so a second call while it is open returns at once.
    update([](C2cChatSettingsState &s) { s.clearing = true; });
    bool confirmed = false;
    try {
        // A confirmation that throws counts as a refusal, and clearing is still reset below.
        confirmed = co_await confirm();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (confirmed && isCurrent())
        Q_EMIT toastRequested(kClearUnsupported, false);
    update([](C2cChatSettingsState &s) { s.clearing = false; });
}

QCoro::Task<void> C2cChatSettingsViewModel::runRelationshipAction(std::function<QCoro::Task<bool>()> action)
{
    if (state().busy || !isCurrent())
        co_return;
    const QPointer<C2cChatSettingsViewModel> self(this);
    bool done = false;
    try {
        done = co_await action();
    } catch (...) {
        // The actions report their own failures.
    }
    // The page is asked to close only after an action that reported success, and only in the
    // session it was started in.
    if (self && done && isCurrent())
        Q_EMIT closeRequested(true);
}

void C2cChatSettingsViewModel::setBusy(bool busy)
{
    // An unchanged value is skipped, which spares a needless recompute.
    if (isCurrent() && state().busy != busy)
        update([busy](C2cChatSettingsState &s) { s.busy = busy; });
}

void C2cChatSettingsViewModel::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message, true);
}
