/*
 * Plays the shared alert sound on request until dispose() is called, after which play() finishes
 * without a sound.
 */
#include "services/im/platform_im_message_sound_player.h"

#include "platform/audio/alert_sound.h"

PlatformImMessageSoundPlayer::PlatformImMessageSoundPlayer(
    std::shared_ptr<AlertSound> sound, ImMessageSoundAudioGuard &guard)
    : m_sound(std::move(sound))
    , m_guard(guard)
{
}

QCoro::Task<void> PlatformImMessageSoundPlayer::play()
{
    if (m_disposed || !m_sound)
        co_return;
    // The local copy keeps the sound alive across the wait even if the player is destroyed
    // meanwhile.
    const std::shared_ptr<AlertSound> sound = m_sound;
    auto playing = sound->play();
    co_await std::move(playing);
}

QCoro::Task<void> PlatformImMessageSoundPlayer::stop()
{
    co_return;
}

QCoro::Task<void> PlatformImMessageSoundPlayer::dispose()
{
    m_disposed = true;
    co_return;
}
