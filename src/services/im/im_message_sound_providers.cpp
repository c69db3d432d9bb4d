/*
 * Supplies what the message sound depends on: clock, permission, alert sound and player. The
 * player is built from the alert sound and the process-wide audio guard, and is rebuilt when the
 * alert sound's provider changes.
 */
#include "services/im/im_message_sound_providers.h"

#include "async/fire_and_forget.h"
#include "platform/sound/system_alert_sound.h"
#include "providers/ref.h"
#include "services/im/im_message_sound_audio_guard.h"
#include "services/im/platform_im_message_sound_player.h"
#include "utils/clock.h"

namespace {

// Finishes without suspending, so asking for permission adds no real delay.
QCoro::Task<bool> messageSoundPermissionGranted()
{
    co_return true;
}

} // namespace

const Provider<Clock *> imMessageSoundClockProvider(
    "imMessageSoundClockProvider", [](Ref &) { return &Clock::system(); });

const Provider<std::function<QCoro::Task<bool>()>> imMessageSoundPermissionProvider("imMessageSoundPermissionProvider",
    [](Ref &) { return std::function<QCoro::Task<bool>()>(&messageSoundPermissionGranted); });

const Provider<std::shared_ptr<AlertSound>> imMessageAlertSoundProvider("imMessageAlertSoundProvider",
    [](Ref &) -> std::shared_ptr<AlertSound> { return std::make_shared<SystemAlertSound>(); });

const Provider<std::shared_ptr<ImMessageSoundPlayer>> imMessageSoundPlayerProvider(
    "imMessageSoundPlayerProvider", [](Ref &ref) -> std::shared_ptr<ImMessageSoundPlayer> {
        auto player = std::make_shared<PlatformImMessageSoundPlayer>(
            ref.watch(imMessageAlertSoundProvider), ImMessageSoundAudioGuard::shared());
        // The callback holds its own reference, which keeps the player alive until disposal has
        // been started. Nobody awaits the result.
        ref.onDispose([player] { fireAndForget(player->dispose(), [](std::exception_ptr) {}); });
        return std::static_pointer_cast<ImMessageSoundPlayer>(player);
    });
