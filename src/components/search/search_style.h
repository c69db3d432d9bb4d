#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QColor>

// Looks of the search page and the results page, in logical pixels; colours come from the theme's tokens.
struct SearchStyle final {
    QColor pageBackground;
    QColor surface; // header rows, cards
    QColor fieldBackground; // the rounded search field
    QColor chipBackground; // hot keyword chips
    QColor hairline;
    QColor ink;
    QColor muted;
    QColor accent;
    QColor highlight; // the keyword inside a result's text
    QColor followedBackground; // "已关注"
    QColor onAccent;

    int pageInset = 16;
    int fieldHeight = 33;
    int fieldIconSize = 16;
    int sectionGap = 20;
    int chipGap = 8;
    int chipHeight = 30;
    int historyRowHeight = 44;
    int iconSize = 18;
    int avatarSize = 52;
    int cardRadius = 12;
    int cardPadding = 12;
    int rowGap = 10;
    int followMinWidth = 58;
    int messageIconSize = 42;
    int messageAreaHeight = 260;
    int highlightWeight = 800;

    NuvoTextStyle sectionTitle;
    NuvoTextStyle field;
    NuvoTextStyle chip;
    NuvoTextStyle row;
    NuvoTextStyle name; // a creator's name and a post's title
    NuvoTextStyle meta; // counts, author, introduction
    NuvoTextStyle message;

    [[nodiscard]] static const SearchStyle &standard();
};
