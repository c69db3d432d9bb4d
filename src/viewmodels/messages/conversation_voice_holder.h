#pragma once

#include "models/im/im_message.h"
#include "services/im/im_message_sound_audio_lease.h"
#include "models/im/im_voice_playback_state.h"
#include "viewmodels/messages/conversation_section_holder.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>

class ImMessageSoundAudioGuard;
class ImVoicePlaybackController;

// Voice of a conversation screen: whether the composer records.
struct ConversationVoiceState final {
    bool recording = false;
};

// Plays, pauses and resumes received and sent voice messages under an audio lease of the shared audio guard (so
// a message sound and a voice never play together), stops playback when the screen leaves the foreground or the
// composer starts recording, and holds the recording's lease while the composer records.
class ConversationVoiceHolder final : public ConversationSectionHolder<ConversationVoiceState> {
    Q_OBJECT

public:
    explicit ConversationVoiceHolder(ConversationPageContext &context);
    ~ConversationVoiceHolder() override;

    // Made on the first voice toggle unless set before; tests hand in one over a scripted player.
    void setVoicePlayback(std::unique_ptr<ImVoicePlaybackController> playback);
    [[nodiscard]] ImVoicePlaybackState voicePlaybackState() const;
    // The shared guard unless set before start(); not owned.
    void setAudioGuard(ImMessageSoundAudioGuard &guard);

    // Plays, pauses or resumes the voice message under an audio lease; the latest toggle or stop wins.
    QCoro::Task<void> toggleVoicePlayback(ImMessage message);
    // Stops the player and releases every playback lease, also when stopping fails.
    QCoro::Task<void> stopVoicePlayback();
    void releaseVoicePlaybackAudio(ImMessageSoundAudioLease lease);
    void claimVoicePlaybackAudio(ImMessageSoundAudioLease lease);
    [[nodiscard]] static QString voicePlaybackFailureSummary(const std::exception_ptr &error);

    // The composer is about to record: takes the recording lease and stops playback.
    QCoro::Task<void> prepareVoiceRecording();
    void handleVoiceRecordingChanged(bool recording);
    void releaseVoiceRecordingAudio();

    // The screen is torn down: running playback and recording preparation drop their results, the player goes
    // and every playback lease is released.
    void teardown();

Q_SIGNALS:
    // The player's state changed (the timeline draws it).
    void playbackChanged();

private:
    [[nodiscard]] ImVoicePlaybackController &ensureVoicePlayback();
    [[nodiscard]] ImMessageSoundAudioGuard &audioGuard() const;
    void handleVoicePlaybackAudioState();

    QPointer<ImVoicePlaybackController> m_voicePlayback; // a child of the holder
    ImMessageSoundAudioGuard *m_audioGuard = nullptr;
    QList<ImMessageSoundAudioLease> m_voicePlaybackLeases;
    std::optional<ImMessageSoundAudioLease> m_claimedPlaybackLease;
    std::optional<ImMessageSoundAudioLease> m_recordingLease;
    // The latest toggle, stop or recording wins: work remembers the counter it started with.
    int m_playbackRequest = 0;
    int m_recordingRequest = 0;
};
