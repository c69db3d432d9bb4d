#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the anchored action menu, the popup menu button and the bottom sheets.
struct NuvoMenuStyle final {
    // Anchored menu.
    int edgeGap = 8; // from the safe area's edges
    int anchorGap = 4; // between the anchor and the card
    int maxWidth = 180;
    int rowHeight = 44;
    int dividerHeight = 1;
    int rowHorizontalPadding = 12;
    int iconSize = 18;
    int iconGap = 10;
    int cornerRadius = 12;
    int fadeMs = 120;
    int elevation = 8;
    NuvoTextStyle rowLabel; // 14 px, weight 500, line height 1.2
    QColor surface;
    QColor shadow;
    QColor barrier;
    QColor hover;
    QColor divider;
    QColor foreground;

    // Bottom sheets.
    int sheetCornerRadius = 16;
    qreal sheetMaxHeightFraction = 0.75;
    int handleTopGap = 8;
    int handleWidth = 32;
    int handleHeight = 3;
    int handleRadius = 2;
    int titlePadding = 16;
    int optionsHorizontalPadding = 16;
    int optionsBottomPadding = 16;
    int optionIconSize = 20;
    int optionMinHeight = 48;
    NuvoTextStyle sheetTitle; // 16 px, weight 700
    NuvoTextStyle optionLabel; // 14 px
    QColor sheetBarrier;
    QColor accent;

    [[nodiscard]] static const NuvoMenuStyle &standard();
};
