#pragma once

#include "async/cancel_token.h"
#include "models/im/im_message_contents.h"
#include "models/im/im_voice_playback_state.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

struct ImMessageConfig;
class VoicePlayer;

// Plays the conversation screen's voice messages, one at a time: toggling a voice starts, pauses or resumes
// it, trying its local file first and its https URL next. Every newer toggle or stop supersedes a start that
// is still loading, silently. The player is made on the first toggle.
class ImVoicePlaybackController final : public QObject {
    Q_OBJECT

public:
    using PlayerFactory = std::function<std::unique_ptr<VoicePlayer>()>;
    // Brings an https voice into the user's private cache folder and answers the local path; the cancel token
    // fires when the start is superseded. Without one the player streams the URL itself.
    using RemoteFetch = std::function<QCoro::Task<QString>(QUrl url, CancelTokenPtr cancelToken)>;

    explicit ImVoicePlaybackController(
        PlayerFactory playerFactory = {}, RemoteFetch remoteFetch = {}, QObject *parent = nullptr);
    ~ImVoicePlaybackController() override;

    // The desktop's controller for one chat user: remote voices are fetched into that user's private chat
    // attachment folder, bounded by the voice limit, before they play.
    [[nodiscard]] static std::unique_ptr<ImVoicePlaybackController> forUser(
        const QString &chatUserId, const ImMessageConfig &config, QObject *parent = nullptr);

    [[nodiscard]] const ImVoicePlaybackState &state() const { return m_state; }

    // Pauses or resumes the voice that is playing or paused; otherwise starts it. A new start completes once
    // the player plays; it fails with "语音文件不可用" when there is no source (state unchanged), and with
    // imVoicePlaybackError when every source failed (state failed).
    [[nodiscard]] QCoro::Task<void> toggle(QString messageId, std::optional<ImVoiceContent> content);
    // Supersedes any start, stops the player and goes idle.
    void stop();
    // Releases the player; later calls, and every later toggle, do nothing.
    void dispose();

    // Off on builds without voice playback: toggle then fails with "当前平台不支持播放语音消息".
    void setPlaybackSupported(bool supported) { m_playbackSupported = supported; }

Q_SIGNALS:
    void stateChanged(const ImVoicePlaybackState &state);

private:
    void ensurePlayer();
    void publish(const ImVoicePlaybackState &state);
    void advanceGeneration();
    [[nodiscard]] bool reportsMuted() const { return m_disposed || m_switchingSource; }
    [[nodiscard]] std::chrono::milliseconds playerDuration() const;
    void onPlayerError();
    void onPlayerState(int playerState);
    void onPlayerPosition(qint64 positionMs);
    QCoro::Task<void> startPlayback(QList<QUrl> sources, int generation);
    QCoro::Task<void> playSource(QUrl source, CancelTokenPtr cancelToken);

    PlayerFactory m_playerFactory;
    RemoteFetch m_remoteFetch;
    std::unique_ptr<VoicePlayer> m_player;
    QList<QMetaObject::Connection> m_playerConnections;
    CancelTokenPtr m_startCancel;
    ImVoicePlaybackState m_state;
    int m_generation = 0;
    bool m_disposed = false;
    bool m_switchingSource = false;
    bool m_playbackSupported = true;
};
