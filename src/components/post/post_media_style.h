#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

#include <chrono>

// Looks of the post image block, the album's save and the image sort sheet, in logical pixels.
struct PostMediaStyle final {
    // The tiles.
    int tileRadius = 12;
    QColor tileBackground; // behind a tile's picture and its placeholder
    QColor placeholderIcon;
    int placeholderIconSize = 24;
    QColor focusRing;
    int statusGap = 8; // between the tiles and the status line
    NuvoTextStyle statusText; // the status line and the unavailable button
    QColor statusDisabled;
    // The failure view of a tile picture.
    int retryPadding = 4;
    NuvoTextStyle retryText; // the small body style
    QColor retryBackground;
    // Visibility checks while scrolling are at most this often.
    std::chrono::milliseconds visibilityInterval { 50 };

    // The image sort sheet.
    qreal sortSheetHeightFraction = 0.7;
    int sortSheetRadius = 20;
    int sortSheetPadding = 16;
    NuvoTextStyle sortTitle;
    NuvoTextStyle sortHint; // 13 px, muted
    NuvoTextStyle sortRowLabel;
    QColor sortDivider;
    QColor sortIcon;
    QColor sortIconDisabled;
    QColor sortDropIndicator;
    QColor sortRowSelected;
    int sortRowHeight = 64;
    int sortPreviewSize = 48;
    int sortPreviewRadius = 12;
    int sortPreviewDecodeWidth = 160;
    int sortButtonSize = 36;
    int sortHandleSize = 44;
    int sortGap = 12;

    [[nodiscard]] static const PostMediaStyle &standard();
};
