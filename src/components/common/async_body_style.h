#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the loading, message and retry views of an AsyncBody, in logical pixels, from the light theme.
struct AsyncBodyStyle final {
    NuvoTextStyle text; // centred, in the secondary text colour
    int sideInset = 32;
    int lineInset = 12; // above and below the status line under content that stays on screen
    int actionGap = 8; // between the text and a text button
    int filledActionGap = 16; // between the text and a filled button
    int filledActionMaxWidth = 360; // a filled button stays this narrow in a wide window
    int spinnerSize = 28;
    qreal spinnerStroke = 2.5;
    int spinnerGap = 12; // between the spinner (or a failed load's icon) and the text
    QColor spinner;
    int errorIconSize = 48; // the cloud-off icon above a failed load's text
    QColor errorIcon;

    [[nodiscard]] static const AsyncBodyStyle &standard();
};
