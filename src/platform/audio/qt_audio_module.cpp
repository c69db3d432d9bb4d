// The audio module: Qt Multimedia behind the client's audio interfaces (platform/audio/audio_module.h), in a
// library of its own that the client loads on first use.
#include "platform/audio/audio_module.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QSoundEffect>

namespace {

using audio_module::MediaStatus;
using audio_module::PlaybackState;

// The wrappers below convert between the interface's enums and Qt's with plain casts, so each
// value must equal its Qt counterpart. A difference on either side stops the build here instead of
// reporting a wrong status at runtime.
static_assert(audio_module::kNoError == QMediaPlayer::NoError);
static_assert(audio_module::kResourceError == QMediaPlayer::ResourceError);
static_assert(audio_module::kFormatError == QMediaPlayer::FormatError);
static_assert(static_cast<int>(MediaStatus::noMedia) == QMediaPlayer::NoMedia);
static_assert(static_cast<int>(MediaStatus::loading) == QMediaPlayer::LoadingMedia);
static_assert(static_cast<int>(MediaStatus::loaded) == QMediaPlayer::LoadedMedia);
static_assert(static_cast<int>(MediaStatus::stalled) == QMediaPlayer::StalledMedia);
static_assert(static_cast<int>(MediaStatus::buffering) == QMediaPlayer::BufferingMedia);
static_assert(static_cast<int>(MediaStatus::buffered) == QMediaPlayer::BufferedMedia);
static_assert(static_cast<int>(MediaStatus::endOfMedia) == QMediaPlayer::EndOfMedia);
static_assert(static_cast<int>(MediaStatus::invalid) == QMediaPlayer::InvalidMedia);
static_assert(static_cast<int>(PlaybackState::stopped) == QMediaPlayer::StoppedState);
static_assert(static_cast<int>(PlaybackState::playing) == QMediaPlayer::PlayingState);
static_assert(static_cast<int>(PlaybackState::paused) == QMediaPlayer::PausedState);

// Player and output are children of the owner, yet this wrapper deletes them too. The QPointers
// allow either order: objects already deleted with the owner read as null in the destructor. The
// calls in between dereference the player unchecked, so they need the owner alive.
class QtMediaPlayback final : public audio_module::MediaPlayback {
public:
    QtMediaPlayback(QObject *owner, Reports reports)
        : m_player(new QMediaPlayer(owner))
        , m_output(new QAudioOutput(owner))
    {
        m_player->setAudioOutput(m_output);
        // Each callback is moved into a connection whose context is the player itself, so the
        // callbacks go away with the player.
        QObject::connect(m_player, &QMediaPlayer::mediaStatusChanged, m_player,
            [status = std::move(reports.status)](QMediaPlayer::MediaStatus value) {
                status(static_cast<MediaStatus>(value));
            });
        QObject::connect(m_player, &QMediaPlayer::playbackStateChanged, m_player,
            [playback = std::move(reports.playback)](QMediaPlayer::PlaybackState value) {
                playback(static_cast<PlaybackState>(value));
            });
        QObject::connect(m_player, &QMediaPlayer::errorOccurred, m_player,
            [error = std::move(reports.error)](QMediaPlayer::Error code, const QString &message) {
                error(code, message);
            });
        // The position needs no conversion, so the callback is connected directly.
        QObject::connect(m_player, &QMediaPlayer::positionChanged, m_player, std::move(reports.position));
    }

    ~QtMediaPlayback() override
    {
        if (m_player) {
            // Disconnecting comes before stop(), because stopping a running player changes its
            // state and would otherwise call back into an owner that may be halfway through its
            // destruction.
            m_player->disconnect();
            m_player->stop();
            delete m_player;
        }
        // The output goes after the player that renders into it; deleting a null pointer does
        // nothing.
        delete m_output;
    }

    void setSource(const QUrl &source) override { m_player->setSource(source); }
    void play() override { m_player->play(); }
    void pause() override { m_player->pause(); }
    void stop() override { m_player->stop(); }

    MediaStatus status() const override { return static_cast<MediaStatus>(m_player->mediaStatus()); }
    PlaybackState playbackState() const override { return static_cast<PlaybackState>(m_player->playbackState()); }
    qint64 positionMs() const override { return m_player->position(); }
    qint64 durationMs() const override { return m_player->duration(); }

private:
    QPointer<QMediaPlayer> m_player;
    QPointer<QAudioOutput> m_output;
};

class QtSoundEffect final : public audio_module::SoundEffect {
public:
    QtSoundEffect(const QUrl &source, float volume)
    {
        // Setting the source starts the load, so a bad source may show up in failed() only some
        // time after construction.
        m_effect.setSource(source);
        m_effect.setVolume(volume);
    }

    // False while the sound is still loading, so it does not yet prove that the source is
    // playable.
    bool failed() const override { return m_effect.status() == QSoundEffect::Error; }
    void play() override { m_effect.play(); }

private:
    QSoundEffect m_effect;
};

// Runs a decoder only to measure: each buffer is reported by its duration and its samples are
// dropped.
class QtAudioDecoding final : public audio_module::AudioDecoding {
public:
    QtAudioDecoding(const QUrl &source, Reports reports)
        : m_decoder(new QAudioDecoder)
    {
        // The lambdas capture the decoder and not this wrapper, so one that is still running when
        // the wrapper is destroyed touches none of its members.
        QAudioDecoder *decoder = m_decoder;
        QObject::connect(decoder, &QAudioDecoder::bufferReady, decoder, [decoder, buffer = std::move(reports.buffer)] {
            // The buffer must be read even though only its length is wanted, since read() is what
            // takes it out of the decoder. QAudioBuffer gives microseconds, while the decoder's
            // own duration is in milliseconds: 4410 frames at 44100 Hz are reported as 100000.
            const QAudioBuffer read = decoder->read();
            if (read.isValid() && read.frameCount() > 0)
                buffer(read.duration());
        });
        // The total is in milliseconds, and -1 when the decoder does not know it.
        QObject::connect(decoder, &QAudioDecoder::finished, decoder,
            [decoder, finished = std::move(reports.finished)] { finished(decoder->duration()); });
        // The overload picks the error signal; the error code is dropped, so the callback learns
        // only that decoding failed.
        QObject::connect(decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), decoder,
            [failed = std::move(reports.failed)](QAudioDecoder::Error) { failed(); });
        decoder->setSource(source);
    }

    ~QtAudioDecoding() override
    {
        // Later: the decoding may end inside one of the decoder's own reports.
        m_decoder->disconnect();
        m_decoder->stop();
        m_decoder->deleteLater();
    }

    void start() override { m_decoder->start(); }
    void stop() override { m_decoder->stop(); }
    qint64 durationMs() const override { return m_decoder->duration(); }

private:
    // It has no parent, so the destructor's deleteLater() is what releases it.
    QAudioDecoder *m_decoder;
};

// Holds no state; each object it creates belongs to the caller through the returned unique_ptr.
class QtAudioModule final : public audio_module::AudioModule {
public:
    // Asks Qt on each call, so a device plugged in later is noticed.
    bool hasAudioOutput() const override { return !QMediaDevices::audioOutputs().isEmpty(); }

    std::unique_ptr<audio_module::MediaPlayback> createPlayback(
        QObject *owner, audio_module::MediaPlayback::Reports reports) override
    {
        return std::make_unique<QtMediaPlayback>(owner, std::move(reports));
    }

    std::unique_ptr<audio_module::SoundEffect> createSoundEffect(const QUrl &source, float volume) override
    {
        return std::make_unique<QtSoundEffect>(source, volume);
    }

    std::unique_ptr<audio_module::AudioDecoding> createDecoding(
        const QUrl &source, audio_module::AudioDecoding::Reports reports) override
    {
        return std::make_unique<QtAudioDecoding>(source, std::move(reports));
    }
};

} // namespace

// C linkage keeps the symbol name unmangled, so it can be looked up by name in the loaded library.
// A caller built against another interface version gets null rather than an object whose layout
// may differ.
extern "C" Q_DECL_EXPORT audio_module::AudioModule *marovaneAudioModule(int interfaceVersion)
{
    // One instance serves all calls; the caller gets a borrowed pointer and must not delete it.
    static QtAudioModule module;
    return interfaceVersion == audio_module::kInterfaceVersion ? &module : nullptr;
}
