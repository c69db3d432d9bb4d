#pragma once

#include "models/im/im_binary_source.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;
struct ImMessageConfig;

// Picks a file or an image for the composer; none when the user cancels. Size limits are the composer's.
class ImAttachmentPicker {
public:
    virtual ~ImAttachmentPicker() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<ImBinarySource>> pickFile(QWidget *parent) = 0;
    // Scaled to at most config.imageMaxWidth pixels wide and encoded at config.imageQuality.
    [[nodiscard]] virtual QCoro::Task<std::optional<ImBinarySource>> pickImage(
        QWidget *parent, ImImagePickSource source, const ImMessageConfig &config) = 0;
    // The source is no longer needed (sent or dropped): removes what pickImage made for it, a scaled copy on disk.
    // A picked original is left alone. Never throws.
    virtual void releasePicked(const ImBinarySource &source) { Q_UNUSED(source); }

protected:
    ImAttachmentPicker() = default;
};
