#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QObject;

// The audio system as the audio module gives it: a library of ours beside the executable, loaded on first use
// (loadAudioModule), so that a start neither loads Qt Multimedia nor opens the sound server. The module is
// built with this header and the same compiler as the client; its values are QMediaPlayer's, passed on as they are.
namespace audio_module {

// Raised with every change of this header's classes, so that a module left from another build is refused.
inline constexpr int kInterfaceVersion = 1;
// The module's one exported function: AudioModule *marovaneAudioModule(int interfaceVersion), null when the
// version is not its own.
inline constexpr char kEntryName[] = "marovaneAudioModule";

// QMediaPlayer::Error's codes the client names itself.
inline constexpr int kNoError = 0;
inline constexpr int kResourceError = 1;
inline constexpr int kFormatError = 2;

// QMediaPlayer::MediaStatus and QMediaPlayer::PlaybackState.
enum class MediaStatus { noMedia, loading, loaded, stalled, buffering, buffered, endOfMedia, invalid };
enum class PlaybackState { stopped, playing, paused };

// One media player with its audio output.
class MediaPlayback {
public:
    // What the player reports, called on the thread that made it.
    struct Reports {
        std::function<void(MediaStatus)> status;
        std::function<void(PlaybackState)> playback;
        std::function<void(int code, const QString &message)> error;
        std::function<void(qint64 positionMs)> position;
    };

    virtual ~MediaPlayback() = default;

    virtual void setSource(const QUrl &source) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

    [[nodiscard]] virtual MediaStatus status() const = 0;
    [[nodiscard]] virtual PlaybackState playbackState() const = 0;
    [[nodiscard]] virtual qint64 positionMs() const = 0;
    // Zero or less until the length is known.
    [[nodiscard]] virtual qint64 durationMs() const = 0;
};

// One short sound, loaded from its source when made.
class SoundEffect {
public:
    virtual ~SoundEffect() = default;

    [[nodiscard]] virtual bool failed() const = 0;
    // A sound still loading starts by itself once it is ready.
    virtual void play() = 0;
};

// The decoding of one file to its end, to measure it.
class AudioDecoding {
public:
    // What the decoder reports, called on the thread that made it.
    struct Reports {
        // Each decoded buffer that holds samples, with its length.
        std::function<void(qint64 bufferUs)> buffer;
        // The whole file was decoded; the length the decoder knows, or less than zero.
        std::function<void(qint64 durationMs)> finished;
        std::function<void()> failed;
    };

    // Reports stop once destroyed.
    virtual ~AudioDecoding() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual qint64 durationMs() const = 0;
};

class AudioModule {
public:
    [[nodiscard]] virtual bool hasAudioOutput() const = 0;
    // The player's Qt objects are children of owner; reports stop once the playback is destroyed.
    [[nodiscard]] virtual std::unique_ptr<MediaPlayback> createPlayback(
        QObject *owner, MediaPlayback::Reports reports) = 0;
    [[nodiscard]] virtual std::unique_ptr<SoundEffect> createSoundEffect(const QUrl &source, float volume) = 0;
    [[nodiscard]] virtual std::unique_ptr<AudioDecoding> createDecoding(
        const QUrl &source, AudioDecoding::Reports reports) = 0;

protected:
    ~AudioModule() = default;
};

// The module, loaded on the first call and kept loaded for good: from beside the executable, else from the build
// tree (the tests). Null when it cannot be had, with the reason in error; later calls give the same answer.
[[nodiscard]] AudioModule *loadAudioModule(QString *error = nullptr);
// The module from the first of folders that has a usable one, loaded for good; null with the reasons in error.
[[nodiscard]] AudioModule *loadAudioModuleFrom(const QStringList &folders, QString *error = nullptr);

} // namespace audio_module
