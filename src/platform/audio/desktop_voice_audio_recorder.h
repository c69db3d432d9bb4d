#pragma once

#include "platform/audio/voice_audio_recorder.h"

// The desktop's recorder: this build records no voice, so it never opens the microphone and never leaves the
// stopped state; cancel and dispose have nothing to release.
class DesktopVoiceAudioRecorder final : public VoiceAudioRecorder {
    Q_OBJECT

public:
    using VoiceAudioRecorder::VoiceAudioRecorder;

    QCoro::Task<void> cancel() override;
    QCoro::Task<void> dispose() override;
};
