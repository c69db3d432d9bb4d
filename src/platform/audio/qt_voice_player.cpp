/*
 * Turns the playback's callbacks into awaitable requests and signals. setSource() and play() each
 * leave a Completer in Pending and return a future bounded by the load timeout; the report
 * handlers take the completer out and settle it. setSource() builds the playback when there is
 * none yet, so it has to come before play(), and dispose() ends the player for good. Neither
 * request is a coroutine, so their own throws leave the call itself rather than the returned task.
 */
#include "platform/audio/qt_voice_player.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "async/with_timeout.h"
#include "platform/audio/audio_module.h"
#include "platform/audio/voice_player_error.h"

namespace {

// Gives play(), which is a plain function, a finished task to return.
QCoro::Task<void> qtVoicePlayerDone()
{
    co_return;
}

} // namespace

// The load and play requests waiting for the player's reports; a newer request supersedes an older one.
struct QtVoicePlayer::Pending {
    std::optional<Completer<void>> load;
    std::optional<Completer<void>> play;
    // The end of a source can arrive both as a media status and as a stop; this flag lets only the
    // first of them emit completed.
    bool completedReported = false;

    void failAll(const std::exception_ptr &error)
    {
        // Each completer leaves its slot before it is failed, so code that runs because of the
        // failure cannot settle it a second time.
        if (auto waiting = std::exchange(load, std::nullopt))
            waiting->fail(error);
        if (auto waiting = std::exchange(play, std::nullopt))
            waiting->fail(error);
    }
};

QtVoicePlayer::QtVoicePlayer(std::chrono::milliseconds loadTimeout, QObject *parent)
    : VoicePlayer(parent)
    , m_loadTimeout(loadTimeout)
    , m_pending(std::make_unique<Pending>())
{
}

QtVoicePlayer::~QtVoicePlayer()
{
    // Requests still waiting are failed and the playback, whose callbacks hold this object, is
    // destroyed while all members still exist.
    dispose();
}

void QtVoicePlayer::ensureBackend()
{
    // A failed attempt below leaves m_playback null, so the next setSource() tries again.
    if (m_playback)
        return;
    QString error;
    audio_module::AudioModule *module = audio_module::loadAudioModule(&error);
    if (!module)
        throw voicePlayerError(audio_module::kResourceError, error);
    // Without an output device the multimedia backends crash while rendering (or even while constructing the
    // player), so a machine without one gets the player's resource error instead.
    if (!module->hasAudioOutput())
        throw voicePlayerError(audio_module::kResourceError, QStringLiteral("no audio output device"));
    m_playback = module->createPlayback(this,
        {
            .status = [this](audio_module::MediaStatus status) { onMediaStatus(static_cast<int>(status)); },
            .playback = [this](audio_module::PlaybackState state) { onPlaybackState(static_cast<int>(state)); },
            .error = [this](int code, const QString &message) { onError(code, message); },
            .position = [this](qint64 positionMs) { Q_EMIT positionReported(positionMs); },
        });
}

QCoro::Task<void> QtVoicePlayer::setSource(QUrl source)
{
    if (m_disposed)
        throw CancelledError(QStringLiteral("voice player disposed"));
    ensureBackend();
    // Older requests, a waiting play included, are failed before the new source is set; otherwise
    // a report about the new source could complete them.
    m_pending->failAll(std::make_exception_ptr(CancelledError(QStringLiteral("voice source replaced"))));
    m_pending->completedReported = false;
    Completer<void> load;
    // The slot and the local completer stand for the same request: the handlers settle the slot
    // while the caller awaits the local one's future.
    m_pending->load = load;
    m_playback->setSource(source);
    // The backend may settle the load inside setSource(); the completer then is already done.
    const audio_module::MediaStatus status = m_playback->status();
    if (status == audio_module::MediaStatus::loaded || status == audio_module::MediaStatus::buffered)
        onMediaStatus(static_cast<int>(status));
    return withTimeout(load.future(), m_loadTimeout, QStringLiteral("voice source load"));
}

QCoro::Task<void> QtVoicePlayer::play()
{
    if (m_disposed || !m_playback)
        throw voicePlayerError(audio_module::kResourceError, QStringLiteral("no voice source"));
    // A running playback would not change its state again, so a request filed now would get no
    // report and wait until its timeout.
    if (m_playback->playbackState() == audio_module::PlaybackState::playing)
        return qtVoicePlayerDone();
    if (auto waiting = std::exchange(m_pending->play, std::nullopt))
        waiting->fail(CancelledError(QStringLiteral("voice play superseded")));
    // Cleared so that replaying a finished source reports its end again.
    m_pending->completedReported = false;
    Completer<void> started;
    m_pending->play = started;
    m_playback->play();
    if (m_playback->playbackState() == audio_module::PlaybackState::playing)
        started.complete();
    // The timeout bounds only the wait: nothing here stops the playback, so a late start is still
    // signalled as playing.
    return withTimeout(started.future(), m_loadTimeout, QStringLiteral("voice play"));
}

void QtVoicePlayer::pause()
{
    if (m_playback && !m_disposed)
        m_playback->pause();
}

void QtVoicePlayer::stop()
{
    if (m_playback && !m_disposed)
        m_playback->stop();
}

void QtVoicePlayer::dispose()
{
    if (m_disposed)
        return;
    // Set before the requests fail, so code resumed by a failure already finds the player
    // disposed.
    m_disposed = true;
    m_pending->failAll(std::make_exception_ptr(CancelledError(QStringLiteral("voice player disposed"))));
    // The playback reports nothing more once destroyed, its stop included.
    m_playback.reset();
}

bool QtVoicePlayer::isPlaying() const
{
    return m_playback && m_playback->playbackState() == audio_module::PlaybackState::playing;
}

qint64 QtVoicePlayer::positionMs() const
{
    return m_playback ? m_playback->positionMs() : 0;
}

std::optional<qint64> QtVoicePlayer::durationMs() const
{
    // A length of zero or less means it is not known yet: 0 gives none, 1500 gives 1500.
    if (!m_playback || m_playback->durationMs() <= 0)
        return std::nullopt;
    return m_playback->durationMs();
}

void QtVoicePlayer::onMediaStatus(int status)
{
    switch (static_cast<audio_module::MediaStatus>(status)) {
    // Whichever of these comes first completes the load; the later ones find the slot empty and do
    // nothing.
    case audio_module::MediaStatus::loaded:
    case audio_module::MediaStatus::buffering:
    case audio_module::MediaStatus::buffered:
        if (auto waiting = std::exchange(m_pending->load, std::nullopt))
            waiting->complete();
        break;
    case audio_module::MediaStatus::invalid:
        // A play waiting on the unplayable source fails along with the load.
        m_pending->failAll(std::make_exception_ptr(
            voicePlayerError(audio_module::kFormatError, QStringLiteral("voice source cannot be played"))));
        break;
    case audio_module::MediaStatus::endOfMedia:
        if (!m_pending->completedReported) {
            m_pending->completedReported = true;
            Q_EMIT stateReported(PlaybackState::completed);
        }
        break;
    default:
        break;
    }
}

void QtVoicePlayer::onPlaybackState(int state)
{
    switch (static_cast<audio_module::PlaybackState>(state)) {
    case audio_module::PlaybackState::playing:
        if (auto waiting = std::exchange(m_pending->play, std::nullopt))
            waiting->complete();
        Q_EMIT stateReported(PlaybackState::playing);
        break;
    case audio_module::PlaybackState::paused:
        Q_EMIT stateReported(PlaybackState::paused);
        break;
    case audio_module::PlaybackState::stopped:
        // A source that runs out also stops. If the end status came first, completed was already
        // emitted and this stop is silent; if the stop comes first, it emits completed itself. A
        // stop before the end is reported as stopped.
        if (m_playback->status() == audio_module::MediaStatus::endOfMedia) {
            if (!m_pending->completedReported) {
                m_pending->completedReported = true;
                Q_EMIT stateReported(PlaybackState::completed);
            }
            break;
        }
        Q_EMIT stateReported(PlaybackState::stopped);
        break;
    }
}

void QtVoicePlayer::onError(int code, const QString &message)
{
    if (code == audio_module::kNoError)
        return;
    // The failure goes to the waiting requests and to the signal, so a listener hears of it even
    // when nothing is awaited.
    m_pending->failAll(std::make_exception_ptr(voicePlayerError(code, message)));
    Q_EMIT errorReported(code, message);
}
