#pragma once

#include "components/common/nuvo_removable_picture_tile.h"

class NuvoImagePreview;

// One evidence picture of the report form: 88 by 88, cropped to fill with rounded corners, decoded at most
// 264 by 264, with a small remove button over its top-right corner. A click elsewhere opens the whole picture
// in the full-screen preview, which offers no save.
class ReportEvidenceThumbnail final : public NuvoRemovablePictureTile {
    Q_OBJECT

public:
    ReportEvidenceThumbnail(const QByteArray &bytes, bool removable, QWidget *parent = nullptr);

    [[nodiscard]] NuvoImagePreview *preview() const { return m_preview; }

private:
    NuvoImagePreview *m_preview = nullptr;
};
