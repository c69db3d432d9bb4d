#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of a creator's homepage: the profile header, its pills and the rows of its tabs, in logical pixels.
struct CreatorDetailStyle final {
    int coverHeight = 160;
    int roundButton = 36;
    int roundIcon = 20;
    int barMargin = 12;
    int avatarSize = 64;
    qreal avatarRing = 2.5;
    int avatarLeft = 16;
    int avatarRise = 32;
    int verifiedRadius = 9;
    int actionLeftRoom = 80;
    int actionGap = 10;
    int infoPadding = 16;
    int infoSpacing = 6;
    int statGap = 16;
    int pillHeight = 34;
    int pillMinWidth = 76;
    int pillPadding = 16;
    int pillSpinner = 16;
    int tagPadding = 6;
    int tagRadius = 4;
    int listPadding = 16;
    int maxCardWidth = 720;
    int rowGap = 8;
    int communityRowGap = 12;
    int cardPadding = 14;
    int cardRadius = 12;
    int thumbnail = 88;
    int authorAvatar = 42;
    int actionIcon = 16;
    // Under the last row of every tab; the community tab keeps its own space above it.
    int footerSpace = 32;
    int communityEndSpace = 56;
    int fabSize = 52;
    int fabMargin = 20;
    int nearEndDistance = 280;
    // Below this width an achievement tile takes a row of its own.
    int achievementTileMinWidth = 120;
    QColor coverLight; // the default cover's first colour
    QColor coverSand;
    QColor coverDark;
    QColor shadeTop; // the shade over the cover, top and bottom
    QColor shadeBottom;
    QColor roundButtonFill; // the round back and more buttons
    QColor onCover;
    QColor verified;
    QColor card;
    QColor cardBorder;
    QColor accent;
    QColor accentPale;
    QColor background;
    QColor muted;
    QColor placeholder;
    NuvoTextStyle name;
    NuvoTextStyle body;
    NuvoTextStyle small;
    NuvoTextStyle stat;
    NuvoTextStyle pill;
    NuvoTextStyle cardTitle;
    NuvoTextStyle empty;

    [[nodiscard]] static const CreatorDetailStyle &standard();
};
