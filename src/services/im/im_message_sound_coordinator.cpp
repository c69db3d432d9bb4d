/*
 * Decides for each received message whether to play a sound, and records most refusals for
 * diagnostics. handleReceived() drops repeats and asks canPlay(), then play() waits for quiet
 * hours, mute and permission before it starts the player. Since the world may change during each
 * wait, play() carries the epoch it started with and checks it through stillCurrent(); listeners
 * raise that epoch to abandon what is waiting.
 */
#include "services/im/im_message_sound_coordinator.h"

#include "async/fire_and_forget.h"
#include "async/with_timeout.h"
#include "models/im/im_connection_state.h"
#include "models/im/im_event.h"
#include "models/im/im_message_merge.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/diagnostics/message_alert_diagnostics.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/im_message_sound_player.h"
#include "services/im/im_message_sound_providers.h"
#include "services/im/incoming_message_alert_policy.h"
#include "services/im/message_alert_result.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/push_quiet_hours_controller.h"
#include "utils/clock.h"

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Applies to each preference wait separately, so quiet hours and mute together may take up to 6 s.
constexpr std::chrono::milliseconds kMessageSoundWait = 3s;
constexpr std::chrono::seconds kQuietHoursReloadSpacing = 10s;

void stopMessageSound(const std::shared_ptr<ImMessageSoundPlayer> &player)
{
    if (player)
        fireAndForget(player->stop(), [](std::exception_ptr) {});
}

} // namespace

ImMessageSoundCoordinator::ImMessageSoundCoordinator(
    Ref ref, std::shared_ptr<ImMessageSoundPlayer> player, std::shared_ptr<ImChatClient> client)
    : StateHolder<bool>(false)
    , m_ref(std::move(ref))
    , m_player(std::move(player))
    , m_client(std::move(client))
{
    // Kept for canPlay(), which refuses once the session's identity differs from this one.
    m_identity = m_ref.read(sessionIdentityProvider);
    stopMessageSound(m_player);
    const QPointer<ImMessageSoundCoordinator> self(this);
    // The player is captured on its own so that it is stopped even when the coordinator is already
    // gone.
    m_ref.onDispose([self, player = m_player] {
        if (self) {
            self->m_live = false;
            self->m_events.disconnect();
        }
        stopMessageSound(player);
    });
    // Leaves the state false and subscribes to nothing when no sound could be played.
    if (!m_player || !m_player->canPlay())
        return;

    m_ref.listen(messageSoundPreferenceProvider,
        [self](const std::optional<AsyncValue<bool>> &previous, const AsyncValue<bool> &next) {
            if (!self)
                return;
            const std::optional<bool> before = previous ? previous->maybeValue() : std::nullopt;
            // Compares values, not notifications: going from true to true keeps waiting sounds,
            // while true to false or to no value abandons them.
            if (before != next.maybeValue())
                ++self->m_playEpoch;
            if (next.maybeValue() != std::optional<bool>(true))
                stopMessageSound(self->m_player);
        });
    m_ref.listen(imMessageSoundLifecycleProvider, [self](const bool &foreground) {
        if (self && !foreground)
            self->abandonPending();
    });
    m_ref.listen(imConnectionStateProvider, [self](const ImConnectionState &state) {
        if (self && state != ImConnectionState::Connected)
            self->abandonPending();
    });
    // The callback is empty because play() reads quiet hours anew for each message; only the
    // subscription is wanted here.
    if (m_ref.read(sessionStoreProvider).isAuthenticated())
        m_ref.listen(pushQuietHoursProvider, [](const auto &) {});
    if (m_client) {
        m_events = m_client->events().subscribe(this, [this](const ImEvent &event) {
            if (const auto *received = std::get_if<ImMessageReceived>(&event))
                handleReceived(received->message);
        });
    }
    setState(true);
}

ImMessageSoundCoordinator::~ImMessageSoundCoordinator()
{
    m_events.disconnect();
}

void ImMessageSoundCoordinator::abandonPending()
{
    // A sound started at epoch 4 fails its next check once this makes it 5. The stop below deals
    // with one already playing.
    ++m_playEpoch;
    stopMessageSound(m_player);
}

void ImMessageSoundCoordinator::handleReceived(const ImMessage &message)
{
    if (!m_live || !m_ref.mounted() || !isIncomingMessageSoundCandidate(message))
        return;
    // The conversation is part of the key, so equal message identities in two conversations do not
    // silence each other.
    const QString key = message.conversationKey.value() + QLatin1Char('|') + imMessageIdentity(message);
    if (m_recentKeys.contains(key))
        return;
    // Remembered before canPlay() is asked, so a message refused now stays silent if it is
    // delivered again later.
    m_recentKeys.insert(key);
    m_recentOrder.enqueue(key);
    // Set and queue hold the same keys: the 513th distinct one pushes out the oldest, which would
    // then count as new.
    while (m_recentOrder.size() > kMaxRecentMessages)
        m_recentKeys.remove(m_recentOrder.dequeue());
    if (canPlay())
        fireAndForget(play(QPointer<ImMessageSoundCoordinator>(this), message, m_playEpoch), [](std::exception_ptr) {});
}

void ImMessageSoundCoordinator::record(MessageAlertResult result, qint64 diagnosticsEpoch)
{
    if (!m_ref.mounted())
        return;
    m_ref.read(diagnosticErrorsProvider)->alerts().record(toString(result), diagnosticsEpoch);
}

bool ImMessageSoundCoordinator::canPlay()
{
    if (!m_live || !m_ref.mounted() || m_ref.read(sessionIdentityProvider) != m_identity)
        return false;
    const qint64 diagnostics = m_ref.read(diagnosticErrorsProvider)->alerts().epoch();
    const AsyncValue<bool> preference = m_ref.read(messageSoundPreferenceProvider);
    // The checks run in order and the first that fails gives the single result recorded. A
    // preference being reloaded counts as unavailable.
    if (preference.isLoading() || preference.hasError()) {
        record(MessageAlertResult::preferencesUnavailable, diagnostics);
        return false;
    }
    if (preference.maybeValue() != std::optional<bool>(true)) {
        record(MessageAlertResult::soundDisabled, diagnostics);
        return false;
    }
    if (!m_ref.read(imMessageSoundLifecycleProvider)) {
        record(MessageAlertResult::foregroundSuppressed, diagnostics);
        return false;
    }
    if (m_ref.read(imConnectionStateProvider) != ImConnectionState::Connected) {
        record(MessageAlertResult::notConnected, diagnostics);
        return false;
    }
    const SessionState session = m_ref.read(sessionStoreProvider);
    // A session that fails here is refused without a record.
    return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home");
}

bool ImMessageSoundCoordinator::stillCurrent(qint64 epoch)
{
    // canPlay() comes first, so its reason is recorded even when the epoch has moved too; a moved
    // epoch alone leaves no record.
    return canPlay() && m_playEpoch == epoch;
}

QCoro::Task<void> ImMessageSoundCoordinator::play(
    QPointer<ImMessageSoundCoordinator> self, ImMessage message, qint64 epoch)
{
    // Read before the first wait, so the results play() records itself carry the epoch at which
    // this sound began. The values below are also taken now because the coordinator may be gone
    // after any wait.
    const qint64 diagnostics = self->m_ref.read(diagnosticErrorsProvider)->alerts().epoch();
    ProviderContainer &container = self->m_ref.container();
    Clock *clock = self->m_ref.read(imMessageSoundClockProvider);
    const std::function<QCoro::Task<bool>()> permission = self->m_ref.read(imMessageSoundPermissionProvider);
    const std::shared_ptr<ImMessageSoundPlayer> player = self->m_player;

    // At most one forced reload of failed quiet hours every 10 s.
    const AsyncValue<PushQuietHoursState> quiet = container.read(pushQuietHoursProvider);
    const Instant now = clock->now();
    // After a reload at 12:00:00, a failure seen at 12:00:09 publishes nothing, while one at
    // 12:00:10 does.
    if (quiet.hasError() && !quiet.isLoading() && (!self->m_quietRetryAt || !(now < *self->m_quietRetryAt))) {
        self->m_quietRetryAt = now + kQuietHoursReloadSpacing;
        StaleChange::publish(*self->m_ref.read(entityChangeBusProvider), kPushQuietHoursKind);
    }

    try {
        // The value is dropped: waiting only gives the setting time to load before the policy
        // check below. An exception from this or a later wait in the block ends in the catch.
        auto quietHours = withTimeout(container.future(pushQuietHoursProvider), kMessageSoundWait);
        (void)co_await std::move(quietHours);
        if (!self || !self->stillCurrent(epoch))
            co_return;
        const QString target = message.conversationKey.targetId;
        // Every kind other than a group takes the friend's mute setting.
        auto muted = message.conversationKey.kind == ImConversationKind::Group
            ? withTimeout(container.future(imMessageSoundGroupMutedProvider(target)), kMessageSoundWait)
            : withTimeout(container.future(imMessageSoundFriendMutedProvider(target)), kMessageSoundWait);
        (void)co_await std::move(muted);
        if (!self || !self->stillCurrent(epoch))
            co_return;
        auto asking = permission();
        const bool granted = co_await std::move(asking);
        if (!self)
            co_return;
        // Recorded before the epoch is checked, so a denial is reported even for an abandoned
        // sound.
        if (!granted) {
            self->record(MessageAlertResult::permissionDenied, diagnostics);
            co_return;
        }
        if (!self->stillCurrent(epoch))
            co_return;
    } catch (...) {
        if (self)
            self->record(MessageAlertResult::preferencesUnavailable, diagnostics);
        co_return;
    }
    // The clock is read again because the waits may have crossed a quiet-hours boundary. Nothing
    // suspends between the last check of the coordinator and this point, so it still exists.
    if (!incomingMessageAlertAllowedNow(container, message, clock->now())) {
        self->record(MessageAlertResult::preferencesSuppressed, diagnostics);
        co_return;
    }
    try {
        auto playing = player->play();
        co_await std::move(playing);
    } catch (...) {
        if (self)
            self->record(MessageAlertResult::playbackFailed, diagnostics);
        co_return;
    }
    // Only the coordinator's existence matters now; a sound cut short by a newer epoch still
    // counts as requested if play() ended normally.
    if (self)
        self->record(MessageAlertResult::playbackRequested, diagnostics);
}

// The identity is watched only to force a new build; the constructor reads it for itself.
const NotifierProvider<ImMessageSoundCoordinator> imMessageSoundCoordinatorProvider(
    "imMessageSoundCoordinatorProvider", [](Ref &ref) {
        (void)ref.watch(sessionIdentityProvider);
        return std::make_shared<ImMessageSoundCoordinator>(
            ref, ref.watch(imMessageSoundPlayerProvider), ref.watch(imChatClientProvider));
    });
