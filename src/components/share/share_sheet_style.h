#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the share choice sheet, in logical pixels; colours come from the theme's tokens.
struct ShareSheetStyle final {
    QColor surface;
    QColor barrier;
    QColor handle;
    QColor tile; // behind each choice
    QColor tileHover;
    QColor icon;
    QColor chevron;

    int maxWidth = 560;
    qreal maxHeightFraction = 0.85;
    int padding = 16;
    int cornerRadius = 20;
    int handleWidth = 38;
    int handleHeight = 4;
    int titleGap = 24; // above and below the title
    int tileGap = 12;
    int tileHeight = 56;
    int tileRadius = 14;
    int tileIconSize = 22;
    int tilePadding = 14;

    NuvoTextStyle title;
    NuvoTextStyle tileLabel;

    [[nodiscard]] static const ShareSheetStyle &standard();
};
