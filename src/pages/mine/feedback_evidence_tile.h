#pragma once

#include "components/common/nuvo_removable_picture_tile.h"

// One held screenshot: the picture cropped to fill a rounded square, with a small round delete button at its
// top right corner.
class FeedbackEvidenceTile final : public NuvoRemovablePictureTile {
    Q_OBJECT

public:
    FeedbackEvidenceTile(const QByteArray &bytes, bool enabled, QWidget *parent = nullptr);
};
