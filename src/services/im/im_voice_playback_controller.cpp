/*
 * Drives one voice player through coroutines that start a message's voice and through the player's
 * reports, which become published states. toggle() pauses, resumes or begins a new start;
 * startPlayback() then tries the sources in order and playSource() loads and plays one of them.
 * m_generation tells a waiting start that a newer toggle, stop() or dispose() has replaced it, and
 * the cancel token ends its pending fetch. While m_switchingSource is set, the player's reports
 * are ignored, so the old voice cannot change the state of the new one.
 */
#include "services/im/im_voice_playback_controller.h"

#include "platform/audio/qt_voice_player.h"
#include "platform/audio/voice_player.h"
#include "services/im/chat_attachment_cache.h"
#include "models/im/im_message_config.h"
#include "services/im/im_voice_downloader.h"
#include "services/im/im_voice_playback_sources.h"
#include "utils/client_error.h"

#include <QPointer>

namespace {

ClientError voicePlaybackError(const QString &message)
{
    return ClientError(ClientError::Domain::Media, ClientError::Kind::State, message, true);
}

} // namespace

ImVoicePlaybackController::ImVoicePlaybackController(
    PlayerFactory playerFactory, RemoteFetch remoteFetch, QObject *parent)
    : QObject(parent)
    , m_playerFactory(std::move(playerFactory))
    , m_remoteFetch(std::move(remoteFetch))
{
    // Only the player has a default; an empty remote fetch stays empty, and playSource() then
    // hands the remote URL to the player directly.
    if (!m_playerFactory)
        m_playerFactory = [] { return std::make_unique<QtVoicePlayer>(); };
}

std::unique_ptr<ImVoicePlaybackController> ImVoicePlaybackController::forUser(
    const QString &chatUserId, const ImMessageConfig &config, QObject *parent)
{
    // The folder is made on the first remote voice, not here: a screen that never plays one writes nothing.
    RemoteFetch fetch = [chatUserId, maxBytes = config.voiceMaxBytes](QUrl url, CancelTokenPtr cancelToken) {
        const QString directory = ChatAttachmentCache().userDirectory(chatUserId);
        return ImVoiceDownloader::playbackFetch(directory, maxBytes)(std::move(url), std::move(cancelToken));
    };
    return std::make_unique<ImVoicePlaybackController>(PlayerFactory(), std::move(fetch), parent);
}

ImVoicePlaybackController::~ImVoicePlaybackController()
{
    dispose();
}

// The connections are kept so that dispose() can cut them before it shuts the player down.
void ImVoicePlaybackController::ensurePlayer()
{
    if (m_player)
        return;
    m_player = m_playerFactory();
    m_playerConnections.append(
        connect(m_player.get(), &VoicePlayer::errorReported, this, [this](int, const QString &) { onPlayerError(); }));
    m_playerConnections.append(connect(m_player.get(), &VoicePlayer::stateReported, this,
        [this](VoicePlayer::PlaybackState playerState) { onPlayerState(static_cast<int>(playerState)); }));
    m_playerConnections.append(
        connect(m_player.get(), &VoicePlayer::positionReported, this, &ImVoicePlaybackController::onPlayerPosition));
}

void ImVoicePlaybackController::publish(const ImVoicePlaybackState &state)
{
    if (m_disposed)
        return;
    // The state is stored before the signal goes out, so a slot that reads state() sees the new
    // one. A slot may also call toggle() or stop() from here, which is why callers compare
    // generations around a publish.
    m_state = state;
    Q_EMIT stateChanged(m_state);
}

void ImVoicePlaybackController::advanceGeneration()
{
    // The number goes up before the cancel, so a start that the cancel resumes at once already
    // finds itself superseded. The token is taken out of the member first, so a nested call cannot
    // cancel it twice.
    ++m_generation;
    if (m_startCancel)
        std::exchange(m_startCancel, nullptr)->cancel(QStringLiteral("voice start superseded"));
}

QCoro::Task<void> ImVoicePlaybackController::toggle(QString messageId, std::optional<ImVoiceContent> content)
{
    if (m_disposed)
        co_return;
    if (!m_playbackSupported)
        throw voicePlaybackError(QStringLiteral("当前平台不支持播放语音消息"));
    ensurePlayer();
    if (m_state.belongsTo(messageId) && m_state.status == ImVoicePlaybackStatus::playing) {
        // No state is published here; the change to paused arrives through the player's report in
        // onPlayerState().
        m_player->pause();
        co_return;
    }
    if (m_state.belongsTo(messageId) && m_state.status == ImVoicePlaybackStatus::paused) {
        QPointer<ImVoicePlaybackController> self(this);
        std::exception_ptr failure;
        try {
            auto resume = m_player->play();
            co_await resume;
        } catch (...) {
            failure = std::current_exception();
        }
        // A player released meanwhile ends the resume quietly; the player's reports tell the rest.
        if (failure && self && !m_disposed)
            std::rethrow_exception(failure);
        co_return;
    }
    // Resolved before the generation moves on, so a message without a source leaves a voice that
    // is already playing undisturbed. A message that is loading or has failed also gets here and
    // starts afresh.
    QList<QUrl> sources = resolveImVoicePlaybackSources(content);
    if (sources.isEmpty())
        throw voicePlaybackError(QStringLiteral("语音文件不可用"));
    advanceGeneration();
    // Copied before the loading state is published: if a slot calls stop() during that signal, the
    // generation goes from, say, 4 to 5, and startPlayback() called with 4 returns at its first
    // check.
    const int generation = m_generation;
    m_switchingSource = true;
    ImVoicePlaybackState loading;
    loading.id = messageId;
    loading.status = ImVoicePlaybackStatus::loading;
    publish(loading);
    auto start = startPlayback(std::move(sources), generation);
    co_await start;
}

QCoro::Task<void> ImVoicePlaybackController::startPlayback(QList<QUrl> sources, int generation)
{
    QPointer<ImVoicePlaybackController> self(this);
    // The pointer is tested first because the other two conditions read members of the controller.
    const auto superseded = [&self, generation] {
        return !self || self->m_disposed || self->m_generation != generation;
    };
    QStringList attempts;
    for (const QUrl &source : sources) {
        if (superseded())
            co_return;
        std::exception_ptr failure;
        try {
            m_startCancel = CancelToken::create();
            auto attempt = playSource(source, m_startCancel);
            co_await attempt;
        } catch (...) {
            failure = std::current_exception();
        }
        // Comes before the failure is looked at, so the error of a superseded start, its own
        // cancellation included, is dropped and m_startCancel, which may belong to a newer start
        // by now, is left alone.
        if (superseded())
            co_return;
        m_startCancel.reset();
        if (!failure)
            co_return;
        // playSource() unmutes the reports just before playing, so a failure in play() leaves them
        // on; they are muted again before the next source is tried.
        m_switchingSource = true;
        attempts.append(summarizeImVoicePlaybackAttempt(failure, source));
    }
    // Every source has failed: the reports are let through again, and the collected attempts go
    // into the error for the caller of toggle().
    m_switchingSource = false;
    publish(ImVoicePlaybackState::failedStart());
    throw imVoicePlaybackError(attempts);
}

// One source: stop, give the player this source alone (a remote one fetched first), let its reports
// through, and play.
QCoro::Task<void> ImVoicePlaybackController::playSource(QUrl source, CancelTokenPtr cancelToken)
{
    QPointer<ImVoicePlaybackController> self(this);
    m_player->stop();
    QUrl playable = source;
    if (!source.isLocalFile() && m_remoteFetch) {
        // The local copy keeps the function alive during the fetch, even if the controller and its
        // member are destroyed meanwhile.
        const auto remoteFetch = m_remoteFetch;
        auto fetch = remoteFetch(source, cancelToken);
        const QString path = co_await fetch;
        if (!self || !m_player || cancelToken->isCancelled())
            co_return;
        playable = QUrl::fromLocalFile(path);
    }
    auto load = m_player->setSource(playable);
    co_await load;
    // A superseded start must leave before the next line, or it would unmute the reports while a
    // newer start is still switching sources.
    if (!self || !m_player || cancelToken->isCancelled())
        co_return;
    m_switchingSource = false;
    auto play = m_player->play();
    co_await play;
}

void ImVoicePlaybackController::stop()
{
    advanceGeneration();
    const int generation = m_generation;
    m_switchingSource = false;
    if (m_player)
        m_player->stop();
    // With the reports unmuted, stopping the player can publish a state, and a slot may answer it
    // with a new toggle; the comparison keeps idle from overwriting that newer start.
    if (!m_disposed && generation == m_generation)
        publish(ImVoicePlaybackState::idle());
}

void ImVoicePlaybackController::dispose()
{
    if (m_disposed)
        return;
    // Set before anything else, so that a start resumed by the cancellation sees it and nothing
    // more is published; state() keeps its last value.
    m_disposed = true;
    advanceGeneration();
    for (const auto &connection : std::as_const(m_playerConnections))
        disconnect(connection);
    m_playerConnections.clear();
    if (m_player) {
        m_player->dispose();
        // A start still waiting on the player resumes with its cancellation and ends quietly.
        m_player.release()->deleteLater();
    }
}

// Needs an existing player, which holds for the report handlers that call it. While the player
// knows no duration, the last published one stays in place.
std::chrono::milliseconds ImVoicePlaybackController::playerDuration() const
{
    const auto known = m_player->durationMs();
    return known ? std::chrono::milliseconds(*known) : m_state.duration;
}

void ImVoicePlaybackController::onPlayerError()
{
    if (reportsMuted() || !m_state.id)
        return;
    // Copying the current state keeps the message id, position and duration, so the failure stays
    // attached to the voice it concerns.
    ImVoicePlaybackState failed = m_state;
    failed.status = ImVoicePlaybackStatus::failed;
    publish(failed);
}

void ImVoicePlaybackController::onPlayerState(int playerState)
{
    if (reportsMuted())
        return;
    // The header only forward declares VoicePlayer, so its nested enum is passed as an int and
    // cast back here.
    const auto reported = static_cast<VoicePlayer::PlaybackState>(playerState);
    if (reported == VoicePlayer::PlaybackState::completed) {
        publish(ImVoicePlaybackState::idle());
        return;
    }
    if (!m_state.id)
        return;
    ImVoicePlaybackState next = m_state;
    // Apart from completed, the reported value is not used: the player is asked directly, and
    // whatever is not playing counts as paused.
    next.status = m_player->isPlaying() ? ImVoicePlaybackStatus::playing : ImVoicePlaybackStatus::paused;
    next.position = std::chrono::milliseconds(m_player->positionMs());
    next.duration = playerDuration();
    publish(next);
}

void ImVoicePlaybackController::onPlayerPosition(qint64 positionMs)
{
    if (reportsMuted() || !m_state.id)
        return;
    ImVoicePlaybackState next = m_state;
    next.position = std::chrono::milliseconds(positionMs);
    next.duration = playerDuration();
    publish(next);
}
