/*
 * Both operations are coroutines that finish at once without suspending.
 */
#include "platform/audio/desktop_voice_audio_recorder.h"

QCoro::Task<void> DesktopVoiceAudioRecorder::cancel()
{
    co_return;
}

QCoro::Task<void> DesktopVoiceAudioRecorder::dispose()
{
    co_return;
}
