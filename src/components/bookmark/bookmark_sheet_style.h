#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the bookmark group views (the group card, the feedback card, the move sheet), in logical pixels.
struct BookmarkSheetStyle final {
    // BookmarkGroupCard.
    int cardRadius = 16;
    int cardBorder = 1;
    int cardGap = 8; // below each card
    int cardPadding = 16;
    QColor cardBorderColor;
    QColor cardSurface;
    QColor cardHighlight;

    // The group pages.
    int pagePadding = 16;
    int pageMaxContentWidth = 760; // wide windows keep the page's column readable, centred
    int pageGap = 16;
    int smallGap = 12;
    int tinyGap = 8;
    int listEndGap = 24;
    int dragHandlePadding = 12;
    QColor pageBackground;
    QColor danger; // "删除" and "删除整个分组"
    QColor handleActive; // the drag handle while dragging is allowed
    QColor handleIdle;
    NuvoTextStyle largeTitle;
    NuvoTextStyle mediumTitle;
    NuvoTextStyle smallTitle;

    // BookmarkMoveSheet.
    int sheetSide = 16;
    int sheetTop = 24;
    int sheetBottom = 16;
    int sheetCornerRadius = 16;
    qreal sheetMaxHeightFraction = 0.85;
    int sheetMaxContentWidth = 640; // desktop windows are wider than a phone: the column stays readable
    int sectionGap = 12;
    int rowMinHeight = 48;
    int rowIconSize = 20;
    int rowHorizontalPadding = 4;
    int progressHeight = 3;
    int buttonHeight = 44;
    int buttonRowGap = 8;
    QColor accent; // chosen and enabled row icons, the progress bar
    QColor disabled; // disabled rows and their icons
    QColor progressTrack;
    QColor sheetSurface;
    QColor sheetBarrier;
    NuvoTextStyle title;
    NuvoTextStyle heading; // the feedback card's heading
    NuvoTextStyle body;
    NuvoTextStyle note; // small grey notes
    NuvoTextStyle rowLabel;

    [[nodiscard]] static const BookmarkSheetStyle &standard();
};
