#pragma once

#include "async/completer.h"
#include "platform/audio/voice_player.h"

#include <QHash>
#include <QStringList>

#include <optional>

namespace testsupport {

// A VoicePlayer that plays nothing: each source loads and plays unless a test scripted it to fail or to hold
// its load; every call is recorded ("stop", "setSource file", "play", "pause", "dispose" with the scheme of
// the source); reports are emitted by the test.
class FakeVoicePlayer final : public VoicePlayer {
    Q_OBJECT

public:
    using VoicePlayer::VoicePlayer;

    void failLoad(const QUrl &source, int code) { m_loadFailures.insert(source, code); }
    void failPlay(const QUrl &source, int code) { m_playFailures.insert(source, code); }
    // The next load of this source waits until releaseLoad().
    void holdLoad(const QUrl &source) { m_heldSources.append(source); }
    void releaseLoad();

    void emitState(PlaybackState state);
    void emitPosition(qint64 positionMs);
    void emitError(int code);
    void setDurationMs(std::optional<qint64> duration) { m_durationMs = duration; }

    [[nodiscard]] const QStringList &calls() const { return m_calls; }
    [[nodiscard]] const std::optional<QUrl> &source() const { return m_source; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }

    QCoro::Task<void> setSource(QUrl source) override;
    QCoro::Task<void> play() override;
    void pause() override;
    void stop() override;
    void dispose() override;

    [[nodiscard]] bool isPlaying() const override { return m_playing; }
    [[nodiscard]] qint64 positionMs() const override { return m_positionMs; }
    [[nodiscard]] std::optional<qint64> durationMs() const override { return m_durationMs; }

private:
    QHash<QUrl, int> m_loadFailures;
    QHash<QUrl, int> m_playFailures;
    QList<QUrl> m_heldSources;
    std::optional<Completer<void>> m_heldLoad;
    QStringList m_calls;
    std::optional<QUrl> m_source;
    std::optional<qint64> m_durationMs;
    qint64 m_positionMs = 0;
    bool m_playing = false;
    bool m_disposed = false;
};

} // namespace testsupport
