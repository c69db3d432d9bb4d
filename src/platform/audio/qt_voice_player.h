#pragma once

#include "platform/audio/voice_player.h"

#include <chrono>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

// VoicePlayer over QMediaPlayer and QAudioOutput. Both are made on the first setSource(), so an app that
// never plays a voice never opens the audio system. Without an audio output device every source fails with
// the player's resource error.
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
    QMediaPlayer *m_player = nullptr;
    QAudioOutput *m_output = nullptr;
    std::unique_ptr<Pending> m_pending;
    bool m_disposed = false;
};
