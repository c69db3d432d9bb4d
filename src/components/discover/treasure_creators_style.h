#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the new creators screen (the weekly star card, the section heading and the creator grid), in
// logical pixels.
struct TreasureCreatorsStyle final {
    int pageMargin = 16;
    // Wide windows centre the content at this width (the grid's tiles stay card-sized).
    int maxContentWidth = 720;
    int sectionGap = 16;
    // The weekly star card.
    int starRadius = 20;
    int starBaseHeight = 215;
    int starHeightPerTextScale = 96;
    int starPadding = 16;
    int starAvatar = 62;
    int starRing = 2;
    int starLabelHeight = 24;
    int starLabelPadding = 10;
    int starLabelGap = 8;
    QColor starGradientStart; // the orange corner of the diagonal wash over the cover
    QColor starGradientEnd; // the green corner
    QColor starLabelBackground; // translucent white labels on the card
    QColor starText;
    NuvoTextStyle starLabel;
    NuvoTextStyle starName;
    NuvoTextStyle starIntro;
    // The heading "新锐创作者".
    int headingIcon = 20;
    int headingGap = 8;
    QColor headingFlame;
    QColor divider;
    NuvoTextStyle heading;
    NuvoTextStyle empty;
    // The grid.
    int columnGap = 12;
    int rowGap = 16;
    int narrowWidth = 360;
    qreal narrowTextScale = 1.3;
    qreal coverAspect = 1.18;
    int tileRadius = 16;
    int tilePadding = 12;
    int tileAvatar = 36;
    int tileRing = 2;
    int tileLineGap = 8;
    int pillHeight = 18;
    int pillPadding = 6;
    int followHeight = 32;
    int followRadius = 16;
    QColor tileBackground;
    QColor tileBorder;
    QColor avatarFallback;
    QColor pillBackground;
    QColor follow; // "关注": the filled button
    QColor followed; // "已关注": the pale button
    QColor followText;
    QColor followedText;
    NuvoTextStyle tileName;
    NuvoTextStyle pill;
    NuvoTextStyle tileIntro;
    NuvoTextStyle stats;
    NuvoTextStyle followLabel;

    [[nodiscard]] static const TreasureCreatorsStyle &standard();
};
