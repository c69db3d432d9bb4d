#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks and metrics of the hall of fame's filter and sort page, in logical pixels.
struct HallFilterStyle final {
    QColor pageBackground;
    int margin = 16;
    int sectionGap = 24;
    int titleGap = 8;
    NuvoTextStyle sectionTitle; // grey bold 13 px
    int cardRadius = 12;
    QColor cardBackground;
    QColor hairline;
    int sortRowMinHeight = 44;
    int sortRowPadding = 16;
    NuvoTextStyle sortLabel; // 14 px medium, near-black
    QColor sortLabelChosen; // accent green
    int radioSize = 18;
    int radioDot = 8;
    QColor radioOff;
    NuvoTextStyle note; // grey 12 px
    int noteGap = 8;

    // The option grid of the category chips and the preset buttons.
    NuvoTextStyle chipLabel; // 13 px medium
    int chipPadding = 16;
    int chipMinWidth = 72;
    int chipGap = 8;
    int chipMinHeight = 44;
    int chipRadius = 8;
    int maxColumns = 4;
    QColor chipBackground;
    QColor chipBorder;
    QColor chipText;
    QColor chipSelectedBackground;
    QColor chipSelectedText;
    QColor presetChosenBackground; // pale green
    QColor presetChosenBorder;
    QColor presetChosenText;

    // The follower fields.
    int fieldHeight = 44;
    int fieldRadius = 8;
    int fieldGapWide = 16;
    int fieldGapStacked = 12;
    int presetsGap = 12;
    NuvoTextStyle fieldText;
    QColor fieldBackground;
    QColor fieldBorder;
    QColor fieldHint;

    // The footer with "确认筛选".
    QColor footerBackground;
    int footerPadding = 12;
    // The footer scrolls with the content below (text line × 1.4 + bottom inset + this) of body height.
    int footerPinMinExtra = 160;
    qreal footerLineFactor = 1.4;
    int footerLinePixels = 16;

    [[nodiscard]] static const HallFilterStyle &standard();
};
