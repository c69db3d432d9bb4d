#pragma once

#include "models/im/im_binary_source.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ImAttachmentPicker;
class NativeImVoiceRecorder;
class QWidget;
struct ImMessageConfig;

// What the conversation composer asks for and does not do itself: picking a picture or a file through the
// platform's picker, within the build's media limits, and the voice recorder (this build starts no recording; a
// busy one is cancelled, and a recording that fails is reported). The page makes it and hands it to the composer,
// which keeps it while it lives; the recorder is cancelled and disposed when this goes.
class ConversationComposerMedia final : public QObject {
    Q_OBJECT

public:
    // A null picker offers no picking; a null recorder records nothing.
    ConversationComposerMedia(std::shared_ptr<ImAttachmentPicker> picker,
        std::unique_ptr<NativeImVoiceRecorder> recorder, ImMessageConfig config);
    // Picking only, with no recorder.
    ConversationComposerMedia(std::shared_ptr<ImAttachmentPicker> picker, ImMessageConfig config);
    ~ConversationComposerMedia() override;

    // The desktop picker, the build's voice recorder and the build-time media limits. Scaled copies of picked
    // pictures go to copyFolder (made and private; the user's, from the page), else to the shared root of
    // outgoing copies.
    [[nodiscard]] static std::shared_ptr<ConversationComposerMedia> platform(std::function<QString()> copyFolder = {});

    // No picker and no recorder, with the build-time limits (what drops are checked against).
    [[nodiscard]] static std::shared_ptr<ConversationComposerMedia> none();

    [[nodiscard]] bool canPick() const { return m_picker != nullptr; }
    [[nodiscard]] qint64 imageMaxBytes() const;
    [[nodiscard]] qint64 fileMaxBytes() const;

    // Opens the picker's dialog above parent; none when the user cancelled. Fails as the picker does.
    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickImage(QWidget *parent, ImImagePickSource source);
    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickFile(QWidget *parent);
    // A picked source is no longer needed: what the picker made for it (a scaled copy) goes. Never throws.
    void releasePicked(const ImBinarySource &source);
    // Cancels the recording, if any.
    [[nodiscard]] QCoro::Task<void> cancelRecording();

Q_SIGNALS:
    // The recorder reported a failure.
    void recordingFailed();

private:
    std::shared_ptr<ImAttachmentPicker> m_picker;
    std::unique_ptr<NativeImVoiceRecorder> m_recorder;
    std::shared_ptr<const ImMessageConfig> m_config;
};
