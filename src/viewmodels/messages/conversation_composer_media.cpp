/*
 * Lends the composer its picker, its media limits and the care of the voice recorder. Picks are
 * coroutines that hold their own references, so they can finish after this object is gone. The
 * recorder has a single owner: this object while it lives, then a detached task that cancels and
 * disposes it. Picker and recorder may each be null, and the calls then do nothing or return no
 * source.
 */
#include "viewmodels/messages/conversation_composer_media.h"

#include "async/fire_and_forget.h"
#include "models/im/im_message_config.h"
#include "platform/media/file_dialog_image_picker.h"
#include "services/im/chat_outgoing_copies.h"
#include "services/im/im_attachment_picker.h"
#include "services/im/native_im_voice_recorder.h"
#include "services/im/platform_im_attachment_picker.h"

#include <utility>

namespace {

// Runs the voice recorder's disposal after its owner is gone; the task owns the recorder.
QCoro::Task<void> disposeComposerVoiceRecorder(std::unique_ptr<NativeImVoiceRecorder> recorder)
{
    // Cancel and dispose are guarded separately, so a cancel that throws does not keep the
    // recorder from being disposed.
    try {
        QCoro::Task<void> cancel = recorder->cancel();
        co_await std::move(cancel);
    } catch (...) {
    }
    try {
        QCoro::Task<void> dispose = recorder->dispose();
        co_await std::move(dispose);
    } catch (...) {
    }
}

} // namespace

ConversationComposerMedia::ConversationComposerMedia(
    std::shared_ptr<ImAttachmentPicker> picker, std::unique_ptr<NativeImVoiceRecorder> recorder, ImMessageConfig config)
    : m_picker(std::move(picker))
    , m_recorder(std::move(recorder))
    , m_config(std::make_shared<const ImMessageConfig>(std::move(config)))
{
    if (m_recorder) {
        // Other recorder states are ignored here; failed is the one turned into a signal.
        m_recorder->states().subscribe(this, [this](const ImRecordingState &state) {
            if (state == ImRecordingState::failed)
                Q_EMIT recordingFailed();
        });
    }
}

ConversationComposerMedia::ConversationComposerMedia(std::shared_ptr<ImAttachmentPicker> picker, ImMessageConfig config)
    : ConversationComposerMedia(std::move(picker), nullptr, std::move(config))
{
}

ConversationComposerMedia::~ConversationComposerMedia()
{
    // Disposal is asynchronous and a destructor cannot wait for it, so ownership moves into the
    // task, whose frame keeps the recorder alive until both steps end.
    if (m_recorder)
        fireAndForget(disposeComposerVoiceRecorder(std::move(m_recorder)));
}

std::shared_ptr<ConversationComposerMedia> ConversationComposerMedia::platform(std::function<QString()> copyFolder)
{
    auto images = std::make_shared<FileDialogImagePicker>();
    // An empty function selects the default root. A given one is handed on uncalled, so the folder
    // is not determined here.
    std::shared_ptr<ImAttachmentPicker> picker = copyFolder
        ? std::make_shared<PlatformImAttachmentPicker>(std::move(images), std::move(copyFolder))
        : std::make_shared<PlatformImAttachmentPicker>(std::move(images), ChatOutgoingCopies::defaultRoot());
    return std::make_shared<ConversationComposerMedia>(
        std::move(picker), createImVoiceRecorder(), ImMessageConfig::fromMap());
}

std::shared_ptr<ConversationComposerMedia> ConversationComposerMedia::none()
{
    // With two arguments this reaches the delegating constructor, which passes a null recorder as
    // well; canPick() is then false while the limits can still be read.
    return std::make_shared<ConversationComposerMedia>(nullptr, ImMessageConfig::fromMap());
}

qint64 ConversationComposerMedia::imageMaxBytes() const
{
    return m_config->imageMaxBytes;
}

qint64 ConversationComposerMedia::fileMaxBytes() const
{
    return m_config->fileMaxBytes;
}

QCoro::Task<std::optional<ImBinarySource>> ConversationComposerMedia::pickImage(
    QWidget *parent, ImImagePickSource source)
{
    // Both stay for the dialog's whole run, whatever happens to this object meanwhile.
    const std::shared_ptr<ImAttachmentPicker> picker = m_picker;
    const std::shared_ptr<const ImMessageConfig> config = m_config;
    if (!picker)
        co_return std::nullopt;
    QCoro::Task<std::optional<ImBinarySource>> pick = picker->pickImage(parent, source, *config);
    co_return co_await std::move(pick);
}

QCoro::Task<std::optional<ImBinarySource>> ConversationComposerMedia::pickFile(QWidget *parent)
{
    // The local reference keeps the picker alive until its dialog closes, even if this object is
    // destroyed first.
    const std::shared_ptr<ImAttachmentPicker> picker = m_picker;
    if (!picker)
        co_return std::nullopt;
    QCoro::Task<std::optional<ImBinarySource>> pick = picker->pickFile(parent);
    co_return co_await std::move(pick);
}

void ConversationComposerMedia::releasePicked(const ImBinarySource &source)
{
    if (m_picker)
        m_picker->releasePicked(source);
}

QCoro::Task<void> ConversationComposerMedia::cancelRecording()
{
    if (!m_recorder)
        co_return;
    // Unlike the disposal at destruction, a failure here reaches the caller that awaits the task.
    // The recorder stays owned and can be used again by later calls.
    QCoro::Task<void> cancel = m_recorder->cancel();
    co_await std::move(cancel);
}
