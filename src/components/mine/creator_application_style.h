#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the creator application screen, in logical pixels. Colours come from the theme's tokens.
struct CreatorApplicationStyle final {
    QColor pageBackground;
    QColor surface; // the status card and the benefit cards
    QColor outline; // the status card's border (at cardBorderOpacity) and the add tile's dashes
    QColor brand; // the hero band, approved, the pending notice
    QColor onBrand;
    QColor onBrandSoft; // the hero's second line
    QColor rejected;
    QColor pending;
    QColor muted;
    QColor benefitTint; // behind a benefit's icon

    int pageInset = 16;
    int blockGap = 16;
    int smallGap = 8;
    int heroPadding = 24;
    int cardRadius = 12;
    int cardPadding = 14;
    qreal cardBorderOpacity = 0.35;
    int statusIconSize = 20;
    int benefitIconSize = 22;
    int benefitIconBox = 40;
    int benefitGap = 10;
    int benefitLineGap = 2;
    int thumbnailSize = 88;
    int thumbnailRadius = 10;
    int thumbnailGap = 10;
    int addTileHeight = 104;
    int addTileRadius = 12;
    int addIconSize = 26;
    int introMinLines = 5;
    int introMaxLines = 7;

    NuvoTextStyle heroTitle;
    NuvoTextStyle heroSubtitle;
    NuvoTextStyle heading; // the bold 16-point field titles
    NuvoTextStyle cardTitle;
    NuvoTextStyle body;
    NuvoTextStyle note;
    NuvoTextStyle benefitTitle;
    NuvoTextStyle benefitSubtitle;
    NuvoTextStyle addLabel;
    NuvoTextStyle rulesTitle;

    [[nodiscard]] static const CreatorApplicationStyle &standard();
};
