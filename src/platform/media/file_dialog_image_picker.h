#pragma once

#include "platform/media/image_picker.h"

// The desktop chooser over QFileDialog, opened with open() so the application keeps running while it shows.
// Files are handed as they are on disk unless a maximum size asks for scaling.
class FileDialogImagePicker final : public ImagePicker {
public:
    [[nodiscard]] QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *parent, ImagePickRequest request) override;

    // The chosen paths as picked files: at most limit of them, each scaled when the request asks for it.
    [[nodiscard]] static QList<PickedImageFile> toPickedFiles(const QStringList &paths, const ImagePickRequest &request);
};
