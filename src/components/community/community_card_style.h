#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the community card, in logical pixels.
struct CommunityCardStyle final {
    int padding = 12;
    int radius = 12;
    int border = 1;
    int coverSize = 56;
    int coverRadius = 10;
    int coverTextGap = 12;
    int textTrailingGap = 10;
    int lineGap = 4;
    int descriptionMaxLines = 2;
    int chevronSize = 18;
    int fallbackIconSize = 26;
    int joinMinWidth = 56;
    int joinHeight = 30;
    int joinRadius = 15;
    int joinSpinnerSize = 14;
    qreal joinSpinnerStroke = 2;
    QColor background;
    QColor borderColor;
    QColor pressed; // the wash of a pressed card
    QColor highlight; // the matched keyword in the name
    QColor chevron;
    QColor fallbackBackground;
    QColor fallbackIcon;
    QColor joinBackground;
    QColor joinText;
    NuvoTextStyle name;
    NuvoTextStyle description;
    NuvoTextStyle counts;
    NuvoTextStyle join;

    [[nodiscard]] static const CommunityCardStyle &standard();
};
