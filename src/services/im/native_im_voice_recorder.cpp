/*
 * Follows a platform audio recorder and publishes a simple recording state. Reports from the audio
 * recorder arrive as signals; one that breaks a running recording sets the failed state at once
 * and queues the cleanup. Cancelling goes through the same serial queue, so cleanups do not
 * overlap, and it ends in idle. Disposal runs once: it cancels, detaches from the audio recorder,
 * releases it and then stops publishing states. Queued work holds a QPointer, because the recorder
 * may be destroyed before that work runs.
 */
#include "services/im/native_im_voice_recorder.h"

#include "async/fire_and_forget.h"
#include "platform/audio/desktop_voice_audio_recorder.h"
#include "platform/audio/voice_audio_recorder.h"
#include "platform/logging/named_log.h"
#include "services/legal/consent_binding.h"

#include <QMetaEnum>
#include <QPointer>

namespace {

QString audioRecorderStateName(VoiceAudioRecorder::State state)
{
    return QString::fromLatin1(QMetaEnum::fromType<VoiceAudioRecorder::State>().valueToKey(static_cast<int>(state)));
}

} // namespace

NativeImVoiceRecorder::NativeImVoiceRecorder(
    std::unique_ptr<VoiceAudioRecorder> audioRecorder, ImVoiceMediaValidator validator, QObject *parent)
    : QObject(parent)
    , m_audioRecorder(std::move(audioRecorder))
    , m_validator(std::move(validator))
{
    connect(m_audioRecorder.get(), &VoiceAudioRecorder::stateReported, this,
        [this](VoiceAudioRecorder::State audioState) { onAudioRecorderState(static_cast<int>(audioState)); });
    connect(m_audioRecorder.get(), &VoiceAudioRecorder::streamFailed, this,
        [this](const QString &) { failRecording(QStringLiteral("recorder_stream_error")); });
}

NativeImVoiceRecorder::~NativeImVoiceRecorder()
{
    // The audio recorder is destroyed after the members declared below it. A signal sent during
    // its teardown would otherwise run a handler that uses members already gone.
    if (m_audioRecorder)
        m_audioRecorder->disconnect(this);
}

void NativeImVoiceRecorder::setState(ImRecordingState state)
{
    // The state is stored even after publishing has stopped, so state() stays current.
    m_state = state;
    if (!m_statesClosed)
        m_states.emit(state);
}

void NativeImVoiceRecorder::onAudioRecorderState(int audioState)
{
    const auto reported = static_cast<VoiceAudioRecorder::State>(audioState);
    // While recording, any report other than recording means that capture ended without being
    // asked to. In the other states reports are ignored.
    if (m_state == ImRecordingState::recording && reported != VoiceAudioRecorder::State::recording)
        failRecording(QStringLiteral("unexpected_") + audioRecorderStateName(reported));
}

void NativeImVoiceRecorder::failRecording(const QString &reason)
{
    // The first failure leaves the recording state, so a stream error followed by a state report
    // logs and queues one cleanup, not two.
    if (m_disposed || m_state != ImRecordingState::recording)
        return;
    ++m_generation;
    NamedLog::im().line(QStringLiteral("IM recording failed: stage=capture, reason=") + reason);
    setState(ImRecordingState::failed);
    QPointer<NativeImVoiceRecorder> self(this);
    auto queued = m_serial.enqueue([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto clean = self->cleanup();
        co_await clean;
    });
    fireAndForget(std::move(queued),
        [](std::exception_ptr) { NamedLog::im().line(QStringLiteral("IM recording failed: stage=cleanup")); });
}

QCoro::Task<void> NativeImVoiceRecorder::cleanup()
{
    m_outputPath.reset();
    // This is a plain function returning a task, so the path is cleared at the call itself; with
    // no audio recorder it returns a task with nothing to do.
    if (!m_audioRecorder)
        return []() -> QCoro::Task<void> { co_return; }();
    return m_audioRecorder->cancel();
}

QCoro::Task<void> NativeImVoiceRecorder::cancel()
{
    ++m_generation;
    QPointer<NativeImVoiceRecorder> self(this);
    return m_serial.enqueue([self]() -> QCoro::Task<void> {
        if (!self)
            co_return;
        auto clean = self->cleanup();
        co_await clean;
        // The recorder may have been destroyed while the cleanup was awaited, hence the second
        // check. If the cleanup throws, the state stays as it was.
        if (self)
            self->setState(ImRecordingState::idle);
    });
}

QCoro::Task<void> NativeImVoiceRecorder::dispose()
{
    if (!m_disposal) {
        // The completer is stored before the disposal starts, because cancelling publishes idle
        // and a subscriber may call dispose() again from there. That call then shares this future.
        m_disposal = Completer<void>();
        m_disposal->completeFrom(runDisposal());
    }
    return m_disposal->future();
}

QCoro::Task<void> NativeImVoiceRecorder::runDisposal()
{
    QPointer<NativeImVoiceRecorder> self(this);
    // Set first, so that a failure reported during disposal is ignored by failRecording.
    m_disposed = true;
    auto cancelled = cancel();
    co_await cancelled;
    if (!self)
        co_return;
    // Detached after the cancel and before the release, so that signals sent while the audio
    // recorder shuts down do not reach this object.
    m_audioRecorder->disconnect(this);
    auto release = m_audioRecorder->dispose();
    co_await release;
    if (self)
        self->m_statesClosed = true;
}

std::unique_ptr<NativeImVoiceRecorder> createImVoiceRecorder(std::shared_ptr<PlatformMessenger> messenger)
{
    return std::make_unique<NativeImVoiceRecorder>(std::make_unique<DesktopVoiceAudioRecorder>(),
        ImVoiceMediaValidator(ImVoiceMediaValidator::nativeProbe(std::move(messenger))));
}

std::unique_ptr<NativeImVoiceRecorder> createImVoiceRecorder()
{
    std::shared_ptr<PlatformMessenger> messenger;
    // The binding lives for the process: the recorder only borrows its messenger.
    if (ConsentBinding *binding = ConsentBinding::instance())
        messenger = std::shared_ptr<PlatformMessenger>(&binding->messenger(), [](PlatformMessenger *) {});
    return createImVoiceRecorder(std::move(messenger));
}
