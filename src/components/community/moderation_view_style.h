#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the moderation views (the history card, the disposition body and the reason sheet), in logical pixels.
struct ModerationViewStyle final {
    QMargins cardInset {16, 14, 16, 14};
    int cardGap = 12; // between the cards and the buttons of the body
    int lineGap = 6;
    int bodyPadding = 16;
    int buttonGap = 12;
    int buttonHeight = 40;
    // Wider than this, the body stays centred in a column of this width.
    int maxColumnWidth = 640;
    int spinnerSize = 28;
    qreal spinnerStroke = 3;
    QColor accent; // the loading spinner
    QColor pageBackground;
    NuvoTextStyle cardTitle; // "处理记录"
    NuvoTextStyle statusTitle; // the case's state
    NuvoTextStyle line; // a history line
    NuvoTextStyle grey; // the explanation and case number under the state

    // The reason sheet.
    QMargins sheetInset {20, 20, 20, 20};
    int sheetTopRadius = 20;
    int sheetGap = 8;
    int reasonRowHeight = 36;
    int noteMinLines = 2;
    int noteMaxLines = 4;
    int notePadding = 8;
    int noteRadius = 8;
    QColor sheetSurface;
    QColor sheetBarrier;
    QColor fieldBorder;
    NuvoTextStyle sheetTitle; // the theme's medium title
    NuvoTextStyle sheetDescription;
    NuvoTextStyle reason;
    NuvoTextStyle noteLabel;
    NuvoTextStyle counter;

    [[nodiscard]] static const ModerationViewStyle &standard();
};
