#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the friends tab of the messages page, in logical pixels.
struct FriendsTabStyle final {
    QColor background; // the page behind the list
    QColor surface; // the search band, the cards and the rows
    QColor divider;
    NuvoTextStyle title; // names and card titles
    NuvoTextStyle header; // section letters
    NuvoTextStyle emptyTitle;
    NuvoTextStyle emptyBody;
    NuvoTextStyle badge;
    NuvoTextStyle railLetter;
    QColor muted;
    QColor accent;
    QColor onAccent;
    QColor badgeFill;
    QColor requestsIcon; // the new friends card's icon, and its pale tile
    QColor requestsTile;
    QColor noticesIcon; // the group notifications card's glyph, and its pale tile
    QColor noticesTile;
    QColor avatarPlaceholder;
    QColor placeholderBar; // the loading rows

    int searchPaddingH = 16;
    int searchPaddingV = 8;
    int cardHeight = 60;
    int rowHeight = 60;
    int rowPaddingH = 16;
    int tileSize = 40;
    int tileRadius = 8;
    int tileIconSize = 24;
    int rowGap = 12; // between tile or avatar and text
    int headerHeight = 32;
    int badgeHeight = 18;
    int badgePaddingH = 5;
    int emptyHeight = 220;
    int emptyIconSize = 48;
    int loadingRowHeight = 60; // a 40 square and two bars, 20 apart
    int loadingSquareRadius = 10;
    int bottomSpace = 24;
    int railWidth = 26;
    int railCell = 19;
    int railInsetRight = 6;
    int railReserve = 36; // kept free at the end of rows for the rail
    int railInsetV = 40;
    qreal railDimmedOpacity = 0.4;
    int jumpDurationMs = 220;
    qreal jumpAnchor = 0.04; // of the visible height below the top edge

    [[nodiscard]] static const FriendsTabStyle &standard();
};
