#pragma once

#include "platform/audio/voice_player.h"

#include <chrono>
#include <memory>

namespace audio_module {
class MediaPlayback;
}

// VoicePlayer over QMediaPlayer and QAudioOutput, which the audio module makes on the first setSource(), so an
// app that never plays a voice never loads the module nor opens the audio system. Without the module or without
// an audio output device every source fails with the player's resource error.
class QtVoicePlayer final : public VoicePlayer {
    Q_OBJECT

public:
    // A source that neither loads nor fails within loadTimeout fails with TimeoutError.
    explicit QtVoicePlayer(std::chrono::milliseconds loadTimeout = std::chrono::seconds(15), QObject *parent = nullptr);
    ~QtVoicePlayer() override;

    QCoro::Task<void> setSource(QUrl source) override;
    QCoro::Task<void> play() override;
    void pause() override;
    void stop() override;
    void dispose() override;

    [[nodiscard]] bool isPlaying() const override;
    [[nodiscard]] qint64 positionMs() const override;
    [[nodiscard]] std::optional<qint64> durationMs() const override;

private:
    struct Pending;

    void ensureBackend();
    void onMediaStatus(int status);
    void onPlaybackState(int state);
    void onError(int code, const QString &message);

    std::chrono::milliseconds m_loadTimeout;
    std::unique_ptr<audio_module::MediaPlayback> m_playback;
    std::unique_ptr<Pending> m_pending;
    bool m_disposed = false;
};
