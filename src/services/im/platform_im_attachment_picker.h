#pragma once

#include "services/im/im_attachment_picker.h"

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ImagePicker;

// The desktop picker: the native open dialog for files and the platform image picker for images. A scaled
// image exists only in memory, so it is written into the user's private folder for outgoing copies to get a
// path, and removed again once the composer or the sent message releases it.
class PlatformImAttachmentPicker final : public ImAttachmentPicker {
public:
    // Answers the folder for scaled copies, made and private; throws when it cannot be had.
    using CopyFolder = std::function<QString()>;

    PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> imagePicker, CopyFolder copyFolder);
    // A fixed folder, made private (0700) when it is missing.
    PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> imagePicker, QString scratchDirectory);

    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickFile(QWidget *parent) override;
    // This desktop has no camera capture: both sources open the image chooser.
    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickImage(
        QWidget *parent, ImImagePickSource source, const ImMessageConfig &config) override;
    void releasePicked(const ImBinarySource &source) override;

private:
    std::shared_ptr<ImagePicker> m_imagePicker;
    CopyFolder m_copyFolder;
    // Paths of the copies written and not yet released; nothing else is ever removed.
    std::shared_ptr<QSet<QString>> m_copies = std::make_shared<QSet<QString>>();
};
