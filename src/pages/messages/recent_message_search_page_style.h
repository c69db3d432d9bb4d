#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>
#include <QMargins>

// Looks of the conversation search, in logical pixels; colours come from the theme's tokens.
struct RecentMessageSearchPageStyle final {
    QColor pageBackground;
    QColor surface;
    QColor divider;
    QColor accent; // highlighted keyword, selected chip
    QColor chipFill;
    QColor avatarPlaceholder;
    QColor tileFill;

    int pageInset = 16;
    int gap = 8;
    int chipHeight = 30;
    int chipRadius = 15;
    int progressHeight = 2;
    QMargins rowPadding { 16, 12, 16, 12 };
    int avatarSize = 40;
    int avatarGap = 12;
    int tileGap = 4;
    int dayGap = 12;

    NuvoTextStyle name;
    NuvoTextStyle time;
    NuvoTextStyle preview;
    NuvoTextStyle caption;
    NuvoTextStyle note;
    NuvoTextStyle dayHeading;

    [[nodiscard]] static const RecentMessageSearchPageStyle &standard();
};
