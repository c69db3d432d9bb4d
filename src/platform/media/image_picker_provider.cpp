/*
 * Creates the file-dialog picker but hands it out as the interface, so users depend on ImagePicker
 * alone.
 */
#include "platform/media/image_picker_provider.h"

#include "platform/media/file_dialog_image_picker.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ImagePicker>> imagePickerProvider(
    "imagePickerProvider", [](Ref &) -> std::shared_ptr<ImagePicker> { return std::make_shared<FileDialogImagePicker>(); });
