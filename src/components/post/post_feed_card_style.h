#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the feed card of a post and its action row, in logical pixels. The author line and the image block
// take theirs from PostAuthorStyle and PostMediaStyle.
struct PostFeedCardStyle final {
    // The card.
    QColor background;
    QColor border;
    QColor hoverBorder; // the border of the card under the mouse
    QColor focusBorder; // the border of the keyboard's current card
    int radius = 16;
    int padding = 16;
    qreal borderWidth = 1;
    // Between two cards of a list, and around the list.
    int listSpacing = 12;
    // The cards of a wide window stay this wide at most, centred.
    int maxContentWidth = 720;

    // Gaps between the elements, top to bottom.
    int headerTextGap = 12;
    int titleBodyGap = 4;
    int mediaGap = 8; // above the image block when it shows, as the grid keeps above its tiles
    int footerGap = 8;
    int actionsGap = 12;

    NuvoTextStyle title; // 16 px semi-bold, at most 2 lines
    NuvoTextStyle body; // 14 px, at most 3 lines
    NuvoTextStyle footer; // 12 px grey, one line
    int titleMaxLines = 2;
    int bodyMaxLines = 3;

    // The author line's trailing pill and "more" button.
    int tagHeight = 22;
    int tagPadding = 8;
    int tagRadius = 11;
    int tagGap = 6;
    qreal tagMaxShare = 0.35;
    int menuSize = 28;
    int menuIconSize = 18;
    QColor tagBackground; // a pale brand green
    QColor menuIcon;
    NuvoTextStyle tag; // 12 px brand green, one line

    // The action row.
    int actionHeight = 44;
    int actionRadius = 12;
    int actionIconSize = 20;
    qreal actionSpinnerStroke = 2;
    int actionIconGap = 4;
    int actionPadding = 8;
    QColor actionActive; // a liked heart
    QColor actionIdle;
    QColor actionHover; // behind the action under the mouse
    NuvoTextStyle actionCount; // 12 px grey, one line

    // The comments sheet over a list.
    QColor sheetBarrier;
    int sheetRadius = 20;
    qreal sheetHeightFraction = 0.9;

    [[nodiscard]] static const PostFeedCardStyle &standard();
};
