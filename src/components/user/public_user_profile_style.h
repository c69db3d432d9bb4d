/*
 * Holds the colours, sizes and text styles for drawing a public profile, with one shared instance
 * handed out by standard().
 */
#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of another user's public profile, in logical pixels.
struct PublicUserProfileStyle final {
    // The colours and text styles have no values here, so a style made by hand starts with invalid
    // colours until it is filled the way standard() does it.
    QColor background;
    QColor card;
    QColor divider;
    QColor accent;
    QColor onAccent;
    QColor muted;
    QColor chip;
    QColor avatarFallback;

    int pagePadding = 16;
    int avatarSize = 84;
    // Twice avatarSize, 2 x 84 = 168; change both together to keep that ratio.
    int avatarDecodeSize = 168;
    int headerGap = 14;
    int lineGap = 6;
    int tagGap = 6;
    int tagPaddingX = 8;
    int tagPaddingY = 2;
    int tagRadius = 10;
    int maxTags = 4;
    int buttonHeight = 40;
    int buttonRadius = 8;
    int borderWidth = 1;
    int buttonIcon = 18;
    int cardRadius = 12;
    int cardPaddingX = 16;
    int cardRowHeight = 44;
    int sectionGap = 12;
    int emptyIcon = 40;
    int spinnerSize = 18;

    NuvoTextStyle name;
    NuvoTextStyle bio;
    NuvoTextStyle tag;
    NuvoTextStyle button;
    NuvoTextStyle factLabel;
    NuvoTextStyle factValue;
    NuvoTextStyle sectionTitle;
    NuvoTextStyle link;
    NuvoTextStyle empty;
    NuvoTextStyle fallbackGlyph;

    [[nodiscard]] static const PublicUserProfileStyle &standard();
};
