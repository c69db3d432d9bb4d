#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the watermark sheet and its preview, in logical pixels.
struct PostWatermarkStyle final {
    int topCornerRadius = 20;
    qreal heightFraction = 0.92; // of the window: the sheet may grow to nearly full height
    QColor background;
    QColor barrier;
    int horizontalPadding = 16;
    int topPadding = 8;
    int bottomPadding = 16;
    int sectionGap = 16;
    int lineGap = 6;
    int handleWidth = 36;
    int handleHeight = 4;
    QColor handle;
    NuvoTextStyle title; // 17 px bold
    NuvoTextStyle section; // headings of the preview and the scopes
    NuvoTextStyle caption; // grey lines under the preview
    NuvoTextStyle error;
    int scopeIconSize = 20;
    QColor scopeSelected;
    QColor scopeUnselected;
    int buttonGap = 12;
    // Buttons side by side from this sheet width on; stacked below it.
    int sideBySideMinWidth = 320;
    int maxSheetWidth = 560; // wider windows centre the sheet

    // The preview frame: 4:3, rounded, the mark at the bottom right.
    int previewRadius = 12;
    int previewHintWidth = 360;
    QColor previewCorner; // the sheet colour outside the rounded corners
    QColor markOutline; // black at alpha 0xAA
    QColor markFill; // white at alpha 0xEB
    qreal markFontFactor = 0.035; // of the frame's shorter side
    qreal markFontMin = 8;
    qreal markFontMax = 48;
    qreal markMarginFactor = 0.025;
    qreal markMarginMin = 4;
    qreal markStrokeFactor = 0.09; // of the font size
    qreal markStrokeMin = 1;

    [[nodiscard]] static const PostWatermarkStyle &standard();
};
