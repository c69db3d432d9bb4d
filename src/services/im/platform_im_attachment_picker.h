#pragma once

#include "services/im/im_attachment_picker.h"

#include <QString>

#include <memory>

class ImagePicker;

// The desktop picker: the native open dialog for files and the platform image picker for images. A scaled
// image exists only in memory, so it is written into the user's private attachment folder to get a path.
class PlatformImAttachmentPicker final : public ImAttachmentPicker {
public:
    PlatformImAttachmentPicker(std::shared_ptr<ImagePicker> imagePicker, QString scratchDirectory);

    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickFile(QWidget *parent) override;
    // This desktop has no camera capture: both sources open the image chooser.
    [[nodiscard]] QCoro::Task<std::optional<ImBinarySource>> pickImage(
        QWidget *parent, ImImagePickSource source, const ImMessageConfig &config) override;

private:
    std::shared_ptr<ImagePicker> m_imagePicker;
    QString m_scratchDirectory;
};
