#pragma once

#include "platform/media/picked_image_file.h"

#include <QList>
#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

struct ImagePickRequest final {
    // At most this many pictures are answered (at least one).
    int limit = 1;
    // 0 to 100; applies to pictures that have to be scaled down.
    int imageQuality = 100;
    // Pictures larger than this (either side) are scaled down to fit, keeping their aspect; none keeps them.
    std::optional<QSize> maxSize;
    QString title;
    // The chooser's file filter; none offers every common picture type.
    std::optional<QString> nameFilter;
};

// The platform's picture chooser. It opens above parent, lets the user choose one or several pictures and
// answers them in the order chosen; an empty list when the user cancelled. Never blocks the event loop.
class ImagePicker {
public:
    virtual ~ImagePicker() = default;

    [[nodiscard]] virtual QCoro::Task<QList<PickedImageFile>> pickImages(QWidget *parent, ImagePickRequest request) = 0;

protected:
    ImagePicker() = default;
};
