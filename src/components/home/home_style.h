#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the home tab's views (header, chips, banner carousel, featured creator card, placeholders), in
// logical pixels.
struct HomeStyle final {
    // Placeholders.
    QColor placeholderFill; // pale green box behind a missing picture
    QColor placeholderGradient; // light green end of the banner and post placeholders' diagonal
    QColor placeholderIcon; // accent at 48 %
    int placeholderAvatarIcon = 28;
    int placeholderPictureIcon = 34;

    // Header.
    NuvoTextStyle brand; // "MaroVane": accent, 21 px, extra bold
    qreal brandLetterSpacing = 0.8;
    int searchIconSize = 27;
    int searchTouchSize = 44;
    int searchShift = 11;
    int headerHorizontalPadding = 16;
    int headerHeight = 56;

    // Category chips.
    int chipSpacing = 8;
    int chipHorizontalPadding = 8;
    int chipTouchHeight = 48;
    int chipVisualHeight = 32;
    int chipFontSize = 15;
    int chipBaseFontSize = 14;
    NuvoTextStyle chipSelected;
    NuvoTextStyle chipUnselected;
    QColor chipSelectedFill;
    QColor chipUnselectedFill;
    QColor chipUnselectedBorder;
    int chipRevealMs = 180;

    // Banner carousel.
    int bannerRadius = 16;
    int bannerMinHeight = 140;
    int bannerSideInset = 16;
    int bannerBottomInset = 12;
    int bannerTitleDotsGap = 8;
    NuvoTextStyle bannerTitle; // white bold 16 px
    qreal bannerTitleLetterSpacing = 0.2;
    QColor bannerBackground; // accent behind the pictures
    QColor bannerShade; // black at 70 % at the bottom of the shade
    qreal bannerShadeStart = 0.2;
    int dotHeight = 6;
    int dotActiveWidth = 20;
    int dotWidth = 6;
    int dotGap = 6;
    QColor dotActive;
    QColor dotInactive; // white at 54 %
    int counterTop = 10;
    int counterRight = 12;
    int counterHorizontalPadding = 8;
    int counterVerticalPadding = 4;
    NuvoTextStyle counter; // white semi-bold 11 px
    QColor counterBackground; // black at 32 %
    int bannerAnimationMs = 180;
    int bannerAdvanceMs = 280;
    int bannerAdvanceIntervalMs = 5000;
    int bannerMaxCacheWidth = 2048;

    // Featured creator card.
    int cardWidth = 144;
    int cardInset = 16;
    int cardRadius = 16;
    int cardAvatarSize = 56;
    int cardBadgeSize = 20;
    int cardGapAfterAvatar = 8;
    int cardGapAfterName = 4;
    int cardGapAfterTag = 8;
    int cardGapAfterIntro = 8;
    int cardTagVerticalPadding = 4;
    int cardTagHorizontalPadding = 8;
    int cardFixedHeight = 126;
    int cardButtonMinHeight = 32;
    QColor cardBorder;
    QColor cardSurface;
    QColor cardBadge; // amber circle with a white check
    QColor cardBadgeMark;
    QColor tagFill; // pale green pill
    NuvoTextStyle cardName; // 14 px semi-bold
    NuvoTextStyle tag; // green 11 px semi-bold
    NuvoTextStyle intro; // the theme's small body
    NuvoTextStyle measureBase; // the theme's medium body, merged with a style to measure a line

    [[nodiscard]] static const HomeStyle &standard();
};
