#pragma once

#include "async/completer.h"
#include "platform/media/image_picker.h"

#include <QList>

#include <memory>
#include <optional>

// A picker for tests and headless runs: answers what the script holds, records every request, and can keep a
// pick open until the script releases it.
class ScriptedImagePicker final : public ImagePicker {
public:
    [[nodiscard]] QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *parent, ImagePickRequest request) override;

    // Answered as they are (the limit is not applied: callers must apply it themselves).
    QList<PickedImageFile> next;
    // The next pick fails with std::runtime_error instead.
    bool failNext = false;
    // Picks wait until release() is called.
    bool hold = false;
    QList<ImagePickRequest> requests;

    // Lets a held pick answer `next` (or fail when failNext is set).
    void release();
    [[nodiscard]] bool waiting() const { return m_pending.has_value(); }

private:
    std::optional<Completer<void>> m_pending;
};
