#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the interest multi-select sheet, in logical pixels. The default style's chips are the
// onboarding pills (AuthStyle); the creator-settings style has chips of one common width.
struct InterestSheetStyle final {
    int topCornerRadius = 20;
    qreal heightFraction = 0.78; // of the window
    QColor background;
    QColor barrier;
    QColor divider;
    int dividerHeight = 1;
    int horizontalPadding = 16;
    int headerTopPadding = 16;
    int headerBottomPadding = 12;
    int headerLineGap = 4;
    int categoryGap = 16;
    int categoryTitleGap = 8;
    int bottomPadding = 24;
    NuvoTextStyle title; // 17 px, weight 700
    NuvoTextStyle hint; // grey instructions and count
    NuvoTextStyle selectedNames;
    NuvoTextStyle categoryTitle;

    // Creator-settings chips: columns of (W + gap) / (T + gap), T = characters x text size + extra, at least
    // minimum; W is the sheet width less both paddings.
    int chipGap = 8;
    int chipCharacters = 6;
    qreal chipTextSize = 14;
    int chipExtraWidth = 48;
    int chipMinWidth = 120;
    int chipMaxColumns = 3;
    int chipHeight = 36;
    int chipRadius = 18;
    int chipPadding = 12;
    int chipCheckSize = 14;
    int chipCheckGap = 4;
    NuvoTextStyle chipLabel;
    NuvoTextStyle chipSelectedLabel;
    QColor chipFill;
    QColor chipSelectedFill;
    QColor chipOutline;
    QColor chipCheck;
    // Below this content height (times the text scale) the header scrolls with the categories.
    int compactHeight = 320;

    [[nodiscard]] static const InterestSheetStyle &standard();
};
