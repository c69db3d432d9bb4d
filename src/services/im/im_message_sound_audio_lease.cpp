/*
 * Copies share one release function, and its absence marks the lease as released.
 */
#include "services/im/im_message_sound_audio_lease.h"

#include <utility>

ImMessageSoundAudioLease::ImMessageSoundAudioLease(std::function<void()> release)
    : m_state(std::make_shared<State>(State { std::move(release) }))
{
}

void ImMessageSoundAudioLease::release()
{
    // Emptied before the call, so a nested release() finds nothing to run.
    if (auto release = std::exchange(m_state->release, {}))
        release();
}

bool ImMessageSoundAudioLease::isReleased() const
{
    return !m_state->release;
}
