/*
 * Simulates playback by recording commands and reporting states on request. setSource() and play()
 * are plain functions, so scripted failures are thrown at the call itself, not from the awaited
 * task.
 */
#include "support/fake_voice_player.h"

#include "async/cancelled_error.h"
#include "platform/audio/voice_player_error.h"

namespace testsupport {

namespace {

QString fakeVoiceSourceName(const QUrl &source)
{
    return source.isLocalFile() ? QStringLiteral("file") : source.scheme();
}

QCoro::Task<void> fakeVoiceDone()
{
    co_return;
}

} // namespace

void FakeVoicePlayer::releaseLoad()
{
    // The slot is emptied before completing, so a held load started in response keeps its own
    // completer.
    if (auto held = std::exchange(m_heldLoad, std::nullopt))
        held->complete();
}

void FakeVoicePlayer::emitState(PlaybackState state)
{
    // Updated before the signal, so slots reading isPlaying() see the new value.
    m_playing = state == PlaybackState::playing;
    Q_EMIT stateReported(state);
}

void FakeVoicePlayer::emitPosition(qint64 positionMs)
{
    m_positionMs = positionMs;
    Q_EMIT positionReported(positionMs);
}

// Clears the playing flag without reporting a state.
void FakeVoicePlayer::emitError(int code)
{
    m_playing = false;
    Q_EMIT errorReported(code, QStringLiteral("fake player error"));
}

QCoro::Task<void> FakeVoicePlayer::setSource(QUrl source)
{
    m_calls.append(QStringLiteral("setSource ") + fakeVoiceSourceName(source));
    m_source = source;
    m_positionMs = 0;
    // Checked after the source and position have changed, and before any hold is used up.
    if (m_loadFailures.contains(source))
        throw voicePlayerError(m_loadFailures.value(source), QStringLiteral("fake load failure"));
    // Each holdLoad() covers one load; the next load of that source completes at once.
    if (m_heldSources.removeOne(source)) {
        m_heldLoad = Completer<void>();
        return m_heldLoad->future();
    }
    return fakeVoiceDone();
}

QCoro::Task<void> FakeVoicePlayer::play()
{
    m_calls.append(QStringLiteral("play"));
    if (m_source && m_playFailures.contains(*m_source))
        throw voicePlayerError(m_playFailures.value(*m_source), QStringLiteral("fake play failure"));
    emitState(PlaybackState::playing);
    return fakeVoiceDone();
}

void FakeVoicePlayer::pause()
{
    m_calls.append(QStringLiteral("pause"));
    emitState(PlaybackState::paused);
}

void FakeVoicePlayer::stop()
{
    m_calls.append(QStringLiteral("stop"));
    // A paused player reports nothing here.
    if (m_playing)
        emitState(PlaybackState::stopped);
}

void FakeVoicePlayer::dispose()
{
    m_calls.append(QStringLiteral("dispose"));
    m_disposed = true;
    // Fails a waiting load so its awaiter does not hang.
    if (auto held = std::exchange(m_heldLoad, std::nullopt))
        held->fail(CancelledError(QStringLiteral("fake player disposed")));
}

} // namespace testsupport
