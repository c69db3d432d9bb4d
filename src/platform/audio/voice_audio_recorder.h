#pragma once

#include <QObject>

#include <qcoro/qcorotask.h>

// Records audio from the microphone into a file. The chat's voice recorder holds one; this desktop build
// never starts a recording, so the recorder is only cancelled and disposed here.
class VoiceAudioRecorder : public QObject {
    Q_OBJECT

public:
    enum class State { stopped, recording, paused };
    Q_ENUM(State)

    using QObject::QObject;
    ~VoiceAudioRecorder() override = default;

    // Stops a recording and discards its output; nothing to do when idle.
    [[nodiscard]] virtual QCoro::Task<void> cancel() = 0;
    // Releases the device; later calls do nothing.
    [[nodiscard]] virtual QCoro::Task<void> dispose() = 0;

Q_SIGNALS:
    void stateReported(VoiceAudioRecorder::State state);
    // The recorder's state reports broke off.
    void streamFailed(const QString &message);
};
