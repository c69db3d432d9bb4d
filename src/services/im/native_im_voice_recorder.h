#pragma once

#include "async/completer.h"
#include "async/serial_queue.h"
#include "providers/broadcast.h"
#include "services/im/im_voice_media_validator.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class PlatformMessenger;
class VoiceAudioRecorder;

enum class ImRecordingState { idle, recording, failed };

// The composer's voice recording service. This build has no operation that starts a recording, so the
// recorder stays idle: the composer only cancels and disposes it. Every step runs in order on one serial
// queue, and the generation makes a step that a newer one superseded harmless.
class NativeImVoiceRecorder final : public QObject {
    Q_OBJECT

public:
    NativeImVoiceRecorder(std::unique_ptr<VoiceAudioRecorder> audioRecorder, ImVoiceMediaValidator validator,
        QObject *parent = nullptr);
    ~NativeImVoiceRecorder() override;

    // Synchronous: a subscriber sees each state before the step that set it goes on.
    [[nodiscard]] Broadcast<ImRecordingState> &states() { return m_states; }
    [[nodiscard]] ImRecordingState state() const { return m_state; }
    [[nodiscard]] const ImVoiceMediaValidator &validator() const { return m_validator; }

    // Discards a recording in progress and goes idle.
    [[nodiscard]] QCoro::Task<void> cancel();
    // Once for all callers: cancels, releases the audio recorder and closes the states.
    [[nodiscard]] QCoro::Task<void> dispose();

private:
    void onAudioRecorderState(int audioState);
    void failRecording(const QString &reason);
    QCoro::Task<void> cleanup();
    QCoro::Task<void> runDisposal();
    void setState(ImRecordingState state);

    std::unique_ptr<VoiceAudioRecorder> m_audioRecorder;
    ImVoiceMediaValidator m_validator;
    Broadcast<ImRecordingState> m_states;
    bool m_statesClosed = false;
    ImRecordingState m_state = ImRecordingState::idle;
    SerialQueue m_serial;
    int m_generation = 0;
    std::optional<QString> m_outputPath;
    bool m_disposed = false;
    std::optional<Completer<void>> m_disposal;
};

// The recorder of this build: the desktop audio recorder, checked by the host's voice inspection over the
// messenger.
[[nodiscard]] std::unique_ptr<NativeImVoiceRecorder> createImVoiceRecorder(
    std::shared_ptr<PlatformMessenger> messenger);
// Same over the app's platform messenger (the consent-first binding's), or none before it is installed.
[[nodiscard]] std::unique_ptr<NativeImVoiceRecorder> createImVoiceRecorder();
