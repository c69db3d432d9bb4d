#include "platform/audio/qt_voice_player.h"

#include "async/cancelled_error.h"
#include "async/completer.h"
#include "async/with_timeout.h"
#include "platform/audio/voice_player_error.h"

#include <QAudioOutput>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace {

QCoro::Task<void> qtVoicePlayerDone()
{
    co_return;
}

} // namespace

// The load and play requests waiting for the player's reports; a newer request supersedes an older one.
struct QtVoicePlayer::Pending {
    std::optional<Completer<void>> load;
    std::optional<Completer<void>> play;
    bool completedReported = false;

    void failAll(const std::exception_ptr &error)
    {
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
    dispose();
}

void QtVoicePlayer::ensureBackend()
{
    if (m_player)
        return;
    // Without an output device the multimedia backends crash while rendering (or even while constructing the
    // player), so a machine without one gets the player's resource error instead.
    if (QMediaDevices::audioOutputs().isEmpty())
        throw VoicePlayerError(QMediaPlayer::ResourceError, QStringLiteral("no audio output device"));
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this,
        [this](QMediaPlayer::MediaStatus status) { onMediaStatus(status); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this,
        [this](QMediaPlayer::PlaybackState state) { onPlaybackState(state); });
    connect(m_player, &QMediaPlayer::errorOccurred, this,
        [this](QMediaPlayer::Error error, const QString &message) { onError(error, message); });
    connect(m_player, &QMediaPlayer::positionChanged, this, &VoicePlayer::positionReported);
}

QCoro::Task<void> QtVoicePlayer::setSource(QUrl source)
{
    if (m_disposed)
        throw CancelledError(QStringLiteral("voice player disposed"));
    ensureBackend();
    m_pending->failAll(std::make_exception_ptr(CancelledError(QStringLiteral("voice source replaced"))));
    m_pending->completedReported = false;
    Completer<void> load;
    m_pending->load = load;
    m_player->setSource(source);
    // The backend may settle the load inside setSource(); the completer then is already done.
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
        onMediaStatus(status);
    return withTimeout(load.future(), m_loadTimeout, QStringLiteral("voice source load"));
}

QCoro::Task<void> QtVoicePlayer::play()
{
    if (m_disposed || !m_player)
        throw VoicePlayerError(QMediaPlayer::ResourceError, QStringLiteral("no voice source"));
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        return qtVoicePlayerDone();
    if (auto waiting = std::exchange(m_pending->play, std::nullopt))
        waiting->fail(CancelledError(QStringLiteral("voice play superseded")));
    m_pending->completedReported = false;
    Completer<void> started;
    m_pending->play = started;
    m_player->play();
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        started.complete();
    return withTimeout(started.future(), m_loadTimeout, QStringLiteral("voice play"));
}

void QtVoicePlayer::pause()
{
    if (m_player && !m_disposed)
        m_player->pause();
}

void QtVoicePlayer::stop()
{
    if (m_player && !m_disposed)
        m_player->stop();
}

void QtVoicePlayer::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_pending->failAll(std::make_exception_ptr(CancelledError(QStringLiteral("voice player disposed"))));
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        delete std::exchange(m_player, nullptr);
        delete std::exchange(m_output, nullptr);
    }
}

bool QtVoicePlayer::isPlaying() const
{
    return m_player && m_player->playbackState() == QMediaPlayer::PlayingState;
}

qint64 QtVoicePlayer::positionMs() const
{
    return m_player ? m_player->position() : 0;
}

std::optional<qint64> QtVoicePlayer::durationMs() const
{
    if (!m_player || m_player->duration() <= 0)
        return std::nullopt;
    return m_player->duration();
}

void QtVoicePlayer::onMediaStatus(int status)
{
    switch (static_cast<QMediaPlayer::MediaStatus>(status)) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia:
        if (auto waiting = std::exchange(m_pending->load, std::nullopt))
            waiting->complete();
        break;
    case QMediaPlayer::InvalidMedia:
        m_pending->failAll(std::make_exception_ptr(
            VoicePlayerError(QMediaPlayer::FormatError, QStringLiteral("voice source cannot be played"))));
        break;
    case QMediaPlayer::EndOfMedia:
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
    switch (static_cast<QMediaPlayer::PlaybackState>(state)) {
    case QMediaPlayer::PlayingState:
        if (auto waiting = std::exchange(m_pending->play, std::nullopt))
            waiting->complete();
        Q_EMIT stateReported(PlaybackState::playing);
        break;
    case QMediaPlayer::PausedState:
        Q_EMIT stateReported(PlaybackState::paused);
        break;
    case QMediaPlayer::StoppedState:
        if (m_player->mediaStatus() == QMediaPlayer::EndOfMedia) {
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
    if (code == QMediaPlayer::NoError)
        return;
    m_pending->failAll(std::make_exception_ptr(VoicePlayerError(code, message)));
    Q_EMIT errorReported(code, message);
}
