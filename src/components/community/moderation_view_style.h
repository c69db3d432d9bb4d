#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the moderation case views (the history card and the disposition body), in logical pixels.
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

    [[nodiscard]] static const ModerationViewStyle &standard();
};
