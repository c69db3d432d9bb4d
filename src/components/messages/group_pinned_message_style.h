#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the pinned-message banner above a group's timeline, its position stripe and the pin list sheet, in
// logical pixels.
struct GroupPinnedMessageStyle final {
    // Banner.
    int horizontalMargin = 12;
    int topInsetWithoutNotice = 16; // no group notice stands above the banner
    int topInsetBelowNotice = 8;
    int bottomMargin = 4;
    int cornerRadius = 12;
    qreal borderWidth = 1;
    int paddingHorizontal = 12;
    int paddingVertical = 8;
    int gap = 8;
    int listButtonSize = 28;
    int chevronSize = 16;
    QColor surface; // the banner card
    QColor border;
    NuvoTextStyle label; // "置顶消息: ", bold
    NuvoTextStyle preview;
    NuvoTextStyle meta; // the sequence and the position text, smaller and muted
    QColor listButtonHover;

    // Position stripe.
    int stripeWidth = 4;
    int stripeHeight = 30;
    int stripeGap = 1;
    int stripeMaxSegments = 10;
    QColor stripeActive; // the displayed pin's segment
    QColor stripeInactive; // a pale tint of the accent

    // List sheet.
    int sheetCornerRadius = 20;
    qreal sheetMaxHeightFraction = 0.72;
    int sheetHeaderPaddingHorizontal = 16;
    int sheetHeaderHeight = 52;
    int sheetRowPaddingHorizontal = 16;
    int sheetRowPaddingVertical = 12;
    int sheetRowIconSize = 18;
    int sheetRowButtonSize = 32;
    int sheetBottomPadding = 12;
    int dividerHeight = 1;
    QColor sheetSurface; // white
    QColor sheetBarrier;
    QColor divider;
    QColor rowHover;
    NuvoTextStyle sheetTitle;
    NuvoTextStyle sheetAction; // "取消全部置顶", in the accent
    NuvoTextStyle rowTitle; // at most two lines
    NuvoTextStyle rowSubtitle;
    QColor rowIcon;

    [[nodiscard]] static const GroupPinnedMessageStyle &standard();
};
