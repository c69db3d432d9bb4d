#pragma once

#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

// Plays one audio source at a time and reports what it does. The chat's voice playback drives it; the desktop
// implementation is QtVoicePlayer, tests use a scripted double.
class VoicePlayer : public QObject {
    Q_OBJECT

public:
    enum class PlaybackState { stopped, playing, paused, completed };
    Q_ENUM(PlaybackState)

    using QObject::QObject;
    ~VoicePlayer() override = default;

    // Loads the source alone, replacing the previous one; fails (voicePlayerError(), TimeoutError) when it
    // cannot be loaded.
    [[nodiscard]] virtual QCoro::Task<void> setSource(QUrl source) = 0;
    // Completes once playback runs; fails when it cannot start.
    [[nodiscard]] virtual QCoro::Task<void> play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // Releases the audio resources; later calls do nothing.
    virtual void dispose() = 0;

    [[nodiscard]] virtual bool isPlaying() const = 0;
    [[nodiscard]] virtual qint64 positionMs() const = 0;
    // None until the source's length is known.
    [[nodiscard]] virtual std::optional<qint64> durationMs() const = 0;

Q_SIGNALS:
    // The player's own failure, with its error code; also reported while nothing awaits.
    void errorReported(int code, const QString &message);
    void stateReported(VoicePlayer::PlaybackState state);
    void positionReported(qint64 positionMs);
};
